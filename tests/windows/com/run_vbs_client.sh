#!/usr/bin/env bash
# Registers a copy of Kestavo.dll in a folder of its own (with the data files),
# runs client.vbs under the cscript of the DLL's architecture, unregisters.
#   run_vbs_client.sh <x86|x64> <Kestavo.dll> <source dir> <work dir>
set -uo pipefail
arch="$1" dll="$2" source="$3" work="$4"
run="$source/tools/wine/run"

rm -rf "$work" && mkdir -p "$work" || exit 1
cp "$dll" "$work/Kestavo.dll" && cp "$source"/data/*.ini "$work/" || exit 1
cp "$source/tests/windows/com/client.vbs" "$work/client.vbs" || exit 1
win_dll="Z:${work//\//\\}\\Kestavo.dll"
win_vbs="Z:${work//\//\\}\\client.vbs"
# Wine's own 64-bit programs are started by their Unix path: a Windows path under
# system32 would start the 32-bit ones.
if [[ $arch == x86 ]]; then
  sysdir='C:/windows/syswow64'
else
  sysdir=""
  for d in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows \
    /usr/lib64/wine/x86_64-windows; do
    [[ -f $d/cscript.exe ]] && { sysdir="$d"; break; }
  done
  [[ -n $sysdir ]] || { echo "no 64-bit cscript.exe of Wine found"; exit 1; }
fi

"$run" "$sysdir/regsvr32.exe" /s "$win_dll" || { echo "regsvr32 failed"; exit 1; }
"$run" "$sysdir/cscript.exe" //nologo "$win_vbs"
rc=$?
"$run" "$sysdir/regsvr32.exe" /s /u "$win_dll" || { echo "regsvr32 /u failed"; rc=1; }
exit $rc
