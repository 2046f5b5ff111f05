#!/usr/bin/env bash
# The Windows module needs no DLL beyond Windows' own, and offers hosts only the three VST3 entry points.
# usage: windows-module-imports.sh OBJDUMP MODULE
set -euo pipefail

objdump=$1 module=$2
headers=$("$objdump" -p "$module")

# DLLs that every Windows since 7 carries (msvcrt.dll is Windows' own C runtime, not a compiler's).
windows_dlls=(advapi32.dll comdlg32.dll dxgi.dll gdi32.dll imm32.dll kernel32.dll msvcrt.dll ole32.dll oleaut32.dll
              shell32.dll shlwapi.dll user32.dll version.dll wininet.dll winmm.dll ws2_32.dll wsock32.dll)
failed=0

imports=$(sed -n 's/^\tDLL Name: //p' <<<"$headers" | tr 'A-Z' 'a-z')
echo "imports: $(tr '\n' ' ' <<<"$imports")"
for dll in $imports; do
    if [[ " ${windows_dlls[*]} " != *" $dll "* ]]; then
        echo "not a Windows DLL: $dll"
        failed=1
    fi
done

exports=$(sed -n '/\[Ordinal\/Name Pointer\] Table/,/^$/s/^\t\[ *[0-9]*\] //p' <<<"$headers" | sort | tr '\n' ' ')
echo "exports: $exports"
if [ "$exports" != "ExitDll GetPluginFactory InitDll " ]; then
    echo "the module should export ExitDll, GetPluginFactory and InitDll alone"
    failed=1
fi

exit "$failed"
