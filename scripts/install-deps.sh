#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the benchmarks need.
# Only missing packages are fetched, so a prepared machine needs no network.
set -euo pipefail
PKGS=(
  build-essential cmake pkg-config git clang clang-format
  g++-mingw-w64-x86-64 g++-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 wine wine64
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  libcairo2-dev libfreetype-dev libx11-dev libxtst-dev
  libfftw3-dev libsndfile1-dev
  librubberband-dev libsoundtouch-dev
  fluidsynth fluid-soundfont-gm espeak-ng sox
  xvfb x11-utils
  fonts-dejavu-core
)
# Installed without recommended packages: Ardour's VST3 scanner checks the built plug-in as a real host.
PKGS_NO_RECOMMENDS=(ardour)
missing=()
for p in "${PKGS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
missing_nr=()
for p in "${PKGS_NO_RECOMMENDS[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing_nr+=("$p")
done
if [ ${#missing[@]} -gt 0 ] || [ ${#missing_nr[@]} -gt 0 ]; then
  echo "installing: ${missing[*]} ${missing_nr[*]}"
  SUDO=""
  [ "$(id -u)" -eq 0 ] || SUDO="sudo"
  $SUDO apt-get update -qq
  [ ${#missing[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq "${missing[@]}"
  [ ${#missing_nr[@]} -eq 0 ] || DEBIAN_FRONTEND=noninteractive $SUDO apt-get install -y -qq --no-install-recommends "${missing_nr[@]}"
fi
