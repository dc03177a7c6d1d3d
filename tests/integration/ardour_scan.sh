#!/usr/bin/env bash
# Runs the VST3 scanner of a real Linux host (Ardour 7) on the built bundle and checks what it found:
# one plug-in "KELVO" by "Corvane", category Fx|Spatial, stereo in and out.
set -euo pipefail
bundle="$1"
scanner=/usr/lib/ardour7/ardour-vst3-scanner
if [ ! -x "$scanner" ]; then
  echo "ardour-vst3-scanner is not installed (Debian package ardour)"
  exit 77
fi
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# The scanner writes its cache under the user's cache folder; keep it out of the real one.
HOME="$tmp" XDG_CACHE_HOME="$tmp/cache" LD_LIBRARY_PATH=/usr/lib/ardour7 "$scanner" -v -f "$bundle" >"$tmp/log" 2>&1 || {
  cat "$tmp/log"
  echo "FAIL: the scanner could not load $bundle"
  exit 1
}
cat "$tmp/log"
cache=$(find "$tmp" -name '*.v3i')
[ "$(echo "$cache" | grep -c .)" -eq 1 ] || { echo "FAIL: expected one cache file, found: $cache"; exit 1; }
[ "$(grep -c '<VST3Info ' "$cache")" -eq 1 ] || { echo "FAIL: expected exactly one plug-in"; exit 1; }
for attr in 'name="KELVO"' 'vendor="Corvane"' 'category="Fx|Spatial"' 'version="1.0.0"' \
            'uid="F2AEE70D00DE4F4E4372766E4B6C566F"' 'n_inputs="2"' 'n_outputs="2"'; do
  grep -q "$attr" "$cache" || { echo "FAIL: the scanner did not report $attr"; exit 1; }
done
echo "PASS: the host's scanner found KELVO by Corvane (Fx|Spatial, stereo output)"
