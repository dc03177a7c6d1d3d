#!/usr/bin/env bash
# Runs a Windows program under Wine in a Wine prefix of its own: without a display, or with --with-display on a
# virtual X server of its own (for windows). A prefix serves runs of one kind only: Wine keeps the desktop of the
# first program that runs in it, with a display or without one.
# usage: run-wine.sh [--with-display] <prefix folder> <program> [arguments...]
#        run-wine.sh [--with-display] --init <prefix folder>    creates the prefix unless it exists
set -euo pipefail
withDisplay=0
init=0
while [ $# -gt 0 ]; do
  case "$1" in
    --with-display) withDisplay=1; shift ;;
    --init) init=1; shift ;;
    *) break ;;
  esac
done
prefix=$1
shift
if ! command -v wine >/dev/null 2>&1; then
  echo "wine is not installed: run scripts/install-deps.sh" >&2
  exit 1
fi
if [ "$init" = 1 ]; then
  [ -f "$prefix/system.reg" ] && exit 0
  set -- wineboot --init
fi
export WINEPREFIX=$prefix WINEARCH=win64 WINEDEBUG=-all
# A fresh prefix would otherwise offer to install Mono and Gecko, which nothing here uses.
export WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY WAYLAND_DISPLAY
if [ "$withDisplay" = 1 ]; then
  if ! command -v xvfb-run >/dev/null 2>&1; then
    echo "xvfb-run is not installed: run scripts/install-deps.sh" >&2
    exit 1
  fi
  # A screen of scale 1 (96 dots per inch).
  exec xvfb-run -a -s "-screen 0 1280x1024x24 -dpi 96" wine "$@"
fi
exec wine "$@"
