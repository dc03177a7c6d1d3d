#!/usr/bin/env bash
# Runs a Windows program under Wine without a display, in a Wine prefix of its own (created on first use).
# usage: run-wine.sh <prefix folder> <program> [arguments...]
set -euo pipefail
prefix=$1
shift
if ! command -v wine >/dev/null 2>&1; then
  echo "wine is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# A fresh prefix would otherwise offer to install Mono and Gecko, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
exec wine "$@"
