#!/bin/sh
# The committed editor images are exactly what artgen draws from the current layout and font: a control added to
# KELVO/KELVOLayout.h without `make art` leaves the background without its readout window or seat and caption.
# Usage: check-art.sh <artgen> <resources folder> <scratch folder>
set -eu
artgen=$1
resources=$2
out=$3
rm -rf "$out"
mkdir -p "$out"
"$artgen" "$resources/fonts/Poppins-Medium.ttf" "$out" >/dev/null
status=0
for drawn in "$out"/*.png; do
  name=$(basename "$drawn")
  if ! cmp -s "$drawn" "$resources/img/$name"; then
    echo "KELVO/resources/img/$name differs from what artgen draws now (run make art; the new file is $drawn)" >&2
    status=1
  fi
done
exit $status
