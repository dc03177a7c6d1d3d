#!/usr/bin/env bash
# Checks the built bundle with a real Linux host, Ardour 7 (Debian package ardour):
#   scan     its VST3 scanner finds one plug-in "KELVO" by "Corvane", category Fx|Spatial, stereo in and out;
#   session  a headless Ardour session (dummy audio engine) puts the plug-in on a track, sets a parameter,
#            reads the reported latency and runs the engine with it.
set -euo pipefail
mode="$1"
bundle="$2"
here="$(cd "$(dirname "$0")" && pwd)"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null; then
  echo "Ardour 7 is not installed (Debian package ardour)"
  exit 77
fi

# Ardour keeps its cache and configuration under the user's home: use a throw-away one.
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
export HOME="$tmp" XDG_CACHE_HOME="$tmp/.cache" XDG_CONFIG_HOME="$tmp/.config"
mkdir -p "$tmp/.vst3"
ln -s "$(cd "$bundle" && pwd)" "$tmp/.vst3/KELVO.vst3"

LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v -f "$tmp/.vst3/KELVO.vst3" >"$tmp/scan.log" 2>&1 || {
  cat "$tmp/scan.log"
  echo "FAIL: the scanner could not load $bundle"
  exit 1
}

case "$mode" in
scan)
  cat "$tmp/scan.log"
  cache=$(find "$tmp/.cache" -name '*.v3i')
  [ "$(echo "$cache" | grep -c .)" -eq 1 ] || { echo "FAIL: expected one cache file, found: $cache"; exit 1; }
  [ "$(grep -c '<VST3Info ' "$cache")" -eq 1 ] || { echo "FAIL: expected exactly one plug-in"; exit 1; }
  for attr in 'name="KELVO"' 'vendor="Corvane"' 'category="Fx|Spatial"' 'version="1.0.0"' \
              'uid="F2AEE70D00DE4F4E4372766E4B6C566F"' 'n_inputs="2"' 'n_outputs="2"'; do
    grep -q "$attr" "$cache" || { echo "FAIL: the scanner did not report $attr"; exit 1; }
  done
  echo "PASS: the host's scanner found KELVO by Corvane (Fx|Spatial, stereo output)"
  ;;
session)
  # The scan above left the cache from which Ardour takes the plug-in at start-up.
  (cd "$tmp" && timeout 120 ardour7-lua "$here/ardour_session.lua") >"$tmp/session.log" 2>&1 || true
  grep -v 'Falling back to Reasonable Synth' "$tmp/session.log"
  if grep -q '^Error' "$tmp/session.log" || ! grep -q '^PASS' "$tmp/session.log"; then
    echo "FAIL: the Ardour session did not run the plug-in"
    exit 1
  fi
  ;;
*)
  echo "usage: $0 scan|session BUNDLE"
  exit 2
  ;;
esac
