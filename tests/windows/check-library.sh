#!/usr/bin/env bash
# Checks the Windows library's import and export tables: it may need no library beyond Windows' own, and it exports
# exactly the given entry points.
# usage: check-library.sh <objdump> <library> <export>...
set -euo pipefail
objdump=$1
library=$2
shift 2
table=$("$objdump" -p "$library")

# Libraries that ship with every 64-bit Windows.
system='^(kernel32|user32|gdi32|gdiplus|advapi32|shell32|shlwapi|ole32|oleaut32|comdlg32|comctl32|version|winmm|imm32|dwmapi|uxtheme|msimg32|opengl32|ws2_32|bcrypt|msvcrt|ucrtbase|api-ms-win-crt-[a-z0-9-]+)\.dll$'
status=0
imports=$(sed -n 's/^\s*DLL Name: //p' <<<"$table")
for dll in $imports; do
  if ! grep -qiE "$system" <<<"$dll"; then
    echo "imports a library that Windows does not ship: $dll" >&2
    status=1
  fi
done

exports=$(awk '/\[Ordinal\/Name Pointer\] Table/ {on = 1; next} on && NF == 0 {on = 0} on {print $NF}' <<<"$table" | sort)
expected=$(printf '%s\n' "$@" | sort)
if [ "$exports" != "$expected" ]; then
  echo "exports differ from the expected entry points" >&2
  diff <(echo "$expected") <(echo "$exports") >&2 || true
  status=1
fi
echo "imports: $(echo $imports)"
echo "exports: $(echo $exports)"
exit $status
