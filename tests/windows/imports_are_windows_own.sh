#!/usr/bin/env bash
# The Windows plug-in and programs import only DLLs that Windows itself ships: the C and C++
# runtimes, winpthread and the codecs are linked in.
#   imports_are_windows_own.sh FILE...
set -euo pipefail
# System DLLs of every Windows x64 since 7 (msvcrt.dll is Windows' own C runtime).
allowed=" advapi32 comctl32 comdlg32 crypt32 d2d1 dwmapi dwrite dxgi d3d11 gdi32 imm32 kernel32 msvcrt
  ole32 oleaut32 opengl32 rpcrt4 setupapi shell32 shlwapi user32 uxtheme version winmm wininet ws2_32
  wsock32 winspool.drv iphlpapi netapi32 "
allowed=" $(echo $allowed) "
status=0
for file in "$@"; do
  imports=$(x86_64-w64-mingw32-objdump -p "$file" | awk '/DLL Name:/ { print tolower($3) }' | sort -u)
  echo "$(basename "$file"): $(echo $imports)"
  for dll in $imports; do
    name=${dll%.dll}
    case "$dll" in api-ms-win-*) continue ;; esac
    if [[ "$allowed" != *" $name "* && "$allowed" != *" $dll "* ]]; then
      echo "  imports $dll, which Windows does not ship"
      status=1
    fi
  done
done
exit $status
