#!/usr/bin/env bash
# The setup program under Wine, in a prefix and a virtual X server of its own:
#   run_setup.sh <arch x86|x64> <setup.exe> <host.exe> <earth.exe> <source dir>
#                <shared dir or ""> <version> <output dir>
# 1. A silent install for all users: the files and both registrations (x86 in the
#    32-bit registry view, x64 in the 64-bit one), the version of both DLLs, a
#    32-bit and a 64-bit client creating Kestavo.DVExtension, the installed
#    kestavo-check.exe of <arch> finding everything ok, the road end to end
#    with the installed DLL of <arch> (needs the shared NMEA recordings), then a
#    silent uninstall: no Kestavo key in either view, no file it installed, the zoom
#    file that the user changed kept (and kept by an install over the install too,
#    which its log says), the uninstaller started by its QuietUninstallString.
#    The component "Steady camera (recommended)" is on by default: Kestavo.ini beside
#    both DLLs, Kestavo.ini.example's bytes; an install over it keeps one the user
#    changed, and the uninstaller keeps that one too.
# 2. The same for the current user, as far as Wine goes, with /NoSteadyCamera (no
#    Kestavo.ini written): Wine neither looks up
#    classes registered per user nor keeps the 32-bit and 64-bit per-user class
#    keys apart, so no client can create the object there; the registrations, the
#    files and the removal (by the UninstallString, as Windows' list starts it) are
#    checked.
# run_setup_cases.sh has the setup's cases: other installs, other copies, the log,
# the command lines and the folder names.
set -uo pipefail

arch="$1" setup="$2" host_exe="$3" earth_exe="$4" src="$5" shared="$6" version="$7" out="$8"

if [[ -z "${KESTAVO_SETUP_INNER:-}" ]]; then
  KESTAVO_SETUP_INNER=1 timeout 280 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

# shellcheck source=setup_common.sh
source "$src/tests/setup/setup_common.sh"

installed_files_present() {  # installed_files_present <folder> <what>
  local missing=() f
  for f in "${installed_files[@]}"; do [[ -f "$1/$f" ]] || missing+=("$f"); done
  if [[ ${#missing[@]} -eq 0 ]]; then ok "$2: ${#installed_files[@]} files installed"; else
    fail "$2: missing ${missing[*]}"; fi
}

# Runs client.vbs under the cscript of `arch`; the extension it created writes its
# NET.kml beside the DLL it loaded.
client() {  # client <arch> <folder> <what>
  local cscript='C:\windows\syswow64\cscript.exe' d
  if [[ $1 == x64 ]]; then
    for d in /usr/lib/x86_64-linux-gnu/wine/x86_64-windows /usr/lib/wine/x86_64-windows \
      /usr/lib64/wine/x86_64-windows; do
      [[ -f $d/cscript.exe ]] && { cscript="$d/cscript.exe"; break; }
    done
  fi
  rm -f "$2/$1/NET.kml"
  "$run" "$cscript" //nologo "$(winpath "$out/client.vbs")" >"$out/client-$1.txt" 2>&1
  check "$3: a $1 client creates and drives Kestavo.DVExtension" "$out/client-$1.txt" \
    "^all checks passed"
  [[ -f "$2/$1/NET.kml" ]] && ok "$3: the $1 client loaded $1\\Kestavo.dll" ||
    fail "$3: the $1 client did not load $1\\Kestavo.dll (no NET.kml beside it)"
}

phase "prefix"
standins_prepare "$earth_exe" || { fail "register the stand-in Google Earth"; finish; }
cp "$out/kml/myplaces.kml" "$out/kml/myplaces.pristine"
cp "$src/tests/windows/com/client.vbs" "$out/client.vbs"
setup_win="$(winpath "$setup")"

# --- for all users --------------------------------------------------------------
folder="$KESTAVO_WINEPREFIX/drive_c/Program Files/Kestavo"
folder_win='C:\Program Files\Kestavo'
phase "install for all users"
t0=$(date +%s.%N)
"$run" "$setup_win" /S /AllUsers && ok "all users: silent install" || fail "all users: silent install"
echo "installed in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s"
installed_files_present "$folder" "all users"
for a in x86 x64; do
  cmake "-DDLL=$folder/$a/Kestavo.dll" "-DVERSION=$version" -DRELEASE=1 \
    -P "$src/tests/windows/com/check_version.cmake" >/dev/null 2>&1 &&
    ok "all users: $a\\Kestavo.dll is the Release build of $version" ||
    fail "all users: $a\\Kestavo.dll is not the Release build of $version"
done
servers_are "all users" "$folder_win\\x86\\Kestavo.dll" "$folder_win\\x64\\Kestavo.dll"
[[ "$(reg_value "HKLM\\$uninstall_key" 32 UninstallString)" == "\"$folder_win\\Uninstall.exe\"" ]] &&
  ok "all users: in the installed programs" || fail "all users: no uninstall entry in HKLM"
[[ -f "$KESTAVO_WINEPREFIX/drive_c/kestavo.txt" ]] && ok "all users: C:\\kestavo.txt is there" ||
  fail "all users: no C:\\kestavo.txt"
for a in x86 x64; do
  cmp -s "$src/data/Kestavo.ini.example" "$folder/$a/Kestavo.ini" &&
    ok "all users: the steady camera's $a\\Kestavo.ini is written" ||
    fail "all users: no $a\\Kestavo.ini with the values of Kestavo.ini.example"
done


phase "clients"
client x64 "$folder" "all users"
client x86 "$folder" "all users"

phase "kestavo-check"
"$run" "$folder_win\\$arch\\kestavo-check.exe" 2>&1 | tr -d '\r' >"$out/check-$arch.txt"
rc=${PIPESTATUS[0]}
if [[ $rc -eq 0 ]]; then
  ok "all users: the installed $arch\\kestavo-check.exe finds everything ok"
else
  fail "all users: the installed $arch\\kestavo-check.exe exits with $rc"
  sed 's/^/     | /' "$out/check-$arch.txt"
fi

# The road end to end, with the installed DLL of this architecture. Google Earth's
# Places link the mode file of the first DLL that ran: they start afresh for it. (The
# road registers the stand-in front end's classes, which a client would start.)
cp "$out/kml/myplaces.pristine" "$out/kml/myplaces.kml"
if [[ -n "$shared" && -f "$shared/data/nmea/bundg_zeus_9.log" ]]; then
  phase "road"
  journal="$out/journal.txt" transcript="$out/transcript.txt"
  export KESTAVO_EARTH_JOURNAL="$(winpath "$journal")"
  export KESTAVO_EARTH_OPTIONS="--max-life 120000"
  marker="$out/snapshot.marker"
  "$run" "$host_exe" --script "$(winpath "$src/tests/e2e/road.script")" \
    --transcript "$(winpath "$transcript")" \
    --nmea "$(winpath "$shared/data/nmea/bundg_zeus_9.log")" --gps-interval 250 \
    --snapshot-marker "$(winpath "$marker")" &
  host_pid=$!
  standins_screenshot_on "$marker" "$out/setup-road-$arch.png" "$host_pid"
  wait "$host_pid"
  rc=$?
  check "road: ge_start hands back the host command" "$transcript" \
    "cmd ge_start;45;120 rc=3 CMD=LOAD;KESTAVO.SKIN\|\|GE_EMBED"
  check "road: embedded (ge_running)" "$transcript" "until ge_running True"
  check "road: Google Earth follows the installed $arch\\GPS.KML" "$journal" \
    "event read .*Kestavo\\\\$arch\\\\GPS\.KML lat="
  check "road: darkened through Mode.KML" "$journal" "event read .*Mode\.KML .*overlay=128"
  check "road: closed" "$journal" "event close$"
  check "road: released" "$transcript" "release refs=0"
  [[ $rc -eq 0 ]] && ok "road: the front end reported no failure" ||
    { fail "road: the front end reported failures"; grep FAIL "$transcript"; }
else
  echo "SKIP road: no shared folder with NMEA recordings"
fi


# The user changes one zoom file and their x86 Kestavo.ini, and adds a zoom file.
printf '0=250\r\n' >>"$folder/x86/Zooms.ini"
printf 'HeadingHold=7\r\n' >>"$folder/x86/Kestavo.ini"
printf '0=400\r\n' >"$folder/x64/MyZooms.ini"
# Installing again (an update) keeps the change and puts the shipped file beside it.
"$run" "$setup_win" /S /AllUsers && ok "all users: silent install over the install" ||
  fail "all users: silent install over the install"
grep -q '^0=250' "$folder/x86/Zooms.ini" && cmp -s "$src/data/Zooms.ini" "$folder/x86/Zooms.ini.new" &&
  ok "all users: the update keeps the changed Zooms.ini and adds Zooms.ini.new" ||
  fail "all users: the update did not keep the changed Zooms.ini beside Zooms.ini.new"
setup_log "$folder" "$out/setup-log.txt"
check "all users: the update's log names the kept Zooms.ini" "$out/setup-log.txt" \
  '^Kept x86\\Zooms\.ini, which was changed; the new one is beside it as Zooms\.ini\.new$'
grep -q '^HeadingHold=7' "$folder/x86/Kestavo.ini" && ! [[ -e "$folder/x86/Kestavo.ini.new" ]] &&
  ok "all users: the update leaves the changed Kestavo.ini alone" ||
  fail "all users: the update overwrote the changed Kestavo.ini or put one beside it"
phase "uninstall for all users"
quiet_uninstall HKLM "$folder"
[[ $rc -eq 0 ]] && ok "all users uninstall: QuietUninstallString exits 0" ||
  fail "all users uninstall: QuietUninstallString exits $rc"
no_kestavo_keys HKLM "all users uninstall"
left="$(cd "$folder" 2>/dev/null && find . -type f | sort | tr '\n' ' ')"
[[ $left == "./x64/MyZooms.ini ./x86/Kestavo.ini ./x86/Zooms.ini " ]] &&
  ok "all users uninstall: only the changed files and the user's own zoom file are left" ||
  fail "all users uninstall: left [$left]"
grep -q '^0=250' "$folder/x86/Zooms.ini" 2>/dev/null && ok "all users uninstall: the change is kept" ||
  fail "all users uninstall: the changed Zooms.ini lost its change"
rm -rf "$folder"

# --- for the current user -------------------------------------------------------
phase "install for the current user"
"$run" "$setup_win" /S /CurrentUser /NoSteadyCamera && ok "current user: silent install" ||
  fail "current user: silent install"
folder="$(find "$KESTAVO_WINEPREFIX/drive_c/users" -maxdepth 5 -type d \
  -path '*/AppData/Local/Programs/Kestavo' | head -n 1)"
if [[ -z $folder ]]; then
  fail "current user: no Kestavo under %LOCALAPPDATA%\\Programs"
  finish
fi
installed_files_present "$folder" "current user"
[[ -e "$folder/x86/Kestavo.ini" || -e "$folder/x64/Kestavo.ini" ]] &&
  fail "current user: a Kestavo.ini was written without the steady camera" ||
  ok "current user: without the steady camera no Kestavo.ini is written"
folder_win="C:${folder#"$KESTAVO_WINEPREFIX/drive_c"}"
folder_win="${folder_win//\//\\}"
got="$(reg_value "HKCU\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" 64)"
[[ $got == "$folder_win\\x64\\Kestavo.dll" ]] && ok "current user: HKCU names x64\\Kestavo.dll" ||
  fail "current user: HKCU names [$got], not $folder_win\\x64\\Kestavo.dll"
# Each regsvr32 registered its own DLL's type library. Wine keeps type libraries
# registered per user with the machine's (and so leaves them there after the
# per-user removal, which looks for them under HKCU, as on Windows).
for kind in win32:x86 win64:x64; do
  got="$(reg_value "HKLM\\Software\\Classes\\TypeLib\\$libid\\1.0\\0\\${kind%:*}" 64)"
  [[ $got == "$folder_win\\${kind#*:}\\Kestavo.dll" ]] &&
    ok "current user: the ${kind#*:} regsvr32 registered ${kind#*:}\\Kestavo.dll's type library" ||
    fail "current user: the ${kind%:*} type library is [$got]"
done
if reg_exists "HKLM\\Software\\Classes\\CLSID\\$clsid" 64 ||
  reg_exists "HKLM\\Software\\Classes\\CLSID\\$clsid" 32; then
  fail "current user: a registration for all users was made"
else
  ok "current user: nothing registered for all users"
fi
[[ "$(reg_value "HKCU\\$uninstall_key" 32 UninstallString)" == "\"$folder_win\\Uninstall.exe\"" ]] &&
  ok "current user: in the installed programs" || fail "current user: no uninstall entry in HKCU"
echo "SKIP current user: creating the object (Wine looks up no per-user classes)"
phase "uninstall for the current user"
uninstall HKCU "$folder_win"
no_kestavo_keys HKCU "current user uninstall"
[[ -e $folder ]] && fail "current user uninstall: left $(find "$folder" | tr '\n' ' ')" ||
  ok "current user uninstall: the folder is gone"
finish
