#!/usr/bin/env bash
# The setup program's cases under Wine, in a prefix and a virtual X server of its own,
# all silent, each with its exit code:
#   run_setup_cases.sh <setup.exe> <source dir> <output dir>
# 1. Command lines that it refuses with 2, and nothing installed.
# 2. A folder that only its 8.3 short name could carry: refused with 4.
# 3. C:\kestavo.txt that cannot be written (a folder of that name): installed, exit 3,
#    said in the setup's log; read-only: mended, exit 0, its bytes kept.
# 4. A second install into another folder: the first is removed (its uninstaller is
#    gone), the class and the one Uninstall entry name the second; a setup without
#    /D= updates the second where it is.
# 5. A copy registered by hand from another folder: its folder is in the log, the
#    install takes the class; registered again by hand, the install's uninstaller
#    leaves it registered, and removes its folder with the parent that the setup made.
#    The uninstaller's own exit codes by QuietUninstallString's form (_?=).
# 6. An install for all users, then one for the current user: the first is removed;
#    over the second with an uninstaller that fails, nothing is installed (exit 5).
set -uo pipefail

setup="$1" src="$2" out="$3"

if [[ -z "${KESTAVO_SETUP_INNER:-}" ]]; then
  KESTAVO_SETUP_INNER=1 timeout 280 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

# shellcheck source=setup_common.sh
source "$src/tests/setup/setup_common.sh"

setup_win="$(winpath "$setup")"
drive_c="$KESTAVO_WINEPREFIX/drive_c"
default="$drive_c/Program Files/Kestavo"

# expect_rc <what> <wanted exit code>: checks $rc.
expect_rc() {
  [[ $rc -eq $2 ]] && ok "$1: exit code $2" || fail "$1: exit code $rc, not $2"
}
nothing_installed() {  # nothing_installed <what>
  if [[ -e $default ]] || reg_exists "HKLM\\$uninstall_key" 32 || reg_exists "$server_key" 64; then
    fail "$1: something was installed"
  else
    ok "$1: nothing installed"
  fi
}

phase "prefix"
"$run" cmd /c exit 0 >/dev/null 2>&1

# --- 1. command lines ---------------------------------------------------------------
phase "command lines"
bad_lines=(
  "/S /Foo"
  "/S /AllUsers /CurrentUser"
  "/S /CurrentUser /AllUsers"
  '/S "/D=C:\Car PC\Kestavo"'
)
for line in "${bad_lines[@]}"; do
  run_line "\"$setup_win\" $line"
  expect_rc "setup $line" 2
  nothing_installed "setup $line"
done

# --- 2. a folder that the ANSI code page cannot name ---------------------------------
phase "8.3-only folder"
"$run" "$setup_win" /S '/D=C:\Łódź\Kestavo'
rc=$?
expect_rc "setup /D=C:\\Łódź\\Kestavo" 4
[[ -e "$drive_c/Łódź" ]] && fail "setup /D=C:\\Łódź\\Kestavo: the folder was made" ||
  ok "setup /D=C:\\Łódź\\Kestavo: no folder made"
nothing_installed "setup /D=C:\\Łódź\\Kestavo"

# --- 3. the log -----------------------------------------------------------------------
phase "the log cannot be written"
rm -f "$drive_c/kestavo.txt" && mkdir "$drive_c/kestavo.txt"
"$run" "$setup_win" /S /AllUsers
rc=$?
expect_rc "C:\\kestavo.txt a folder" 3
setup_log "$default" "$out/log-folder.txt"
check "C:\\kestavo.txt a folder: the log says so" "$out/log-folder.txt" \
  '^C:\\kestavo\.txt cannot be opened for appending'
servers_are "C:\\kestavo.txt a folder: installed all the same" \
  'C:\Program Files\Kestavo\x86\Kestavo.dll' 'C:\Program Files\Kestavo\x64\Kestavo.dll'
rmdir "$drive_c/kestavo.txt"
printf 'the user'"'"'s lines\r\n' >"$drive_c/kestavo.txt"
chmod a-w "$drive_c/kestavo.txt" # Wine's read-only attribute
"$run" "$setup_win" /S /AllUsers
rc=$?
expect_rc "C:\\kestavo.txt read-only" 0
[[ -w "$drive_c/kestavo.txt" && $(stat -c %A "$drive_c/kestavo.txt") == -rw* ]] &&
  ok "C:\\kestavo.txt read-only: the attribute is cleared" ||
  fail "C:\\kestavo.txt read-only: still $(stat -c %A "$drive_c/kestavo.txt")"
[[ "$(cat "$drive_c/kestavo.txt")" == $'the user\'s lines\r' ]] &&
  ok "C:\\kestavo.txt read-only: its lines are kept" || fail "C:\\kestavo.txt read-only: its lines changed"

# --- 4. a second install into another folder --------------------------------------------
phase "a second install elsewhere"
second="$drive_c/Car PC/Kestavo"
second_win='C:\Car PC\Kestavo'
run_line "\"$setup_win\" /S /D=$second_win"
expect_rc "second install" 0
[[ -e "$default/Uninstall.exe" || -e "$default/Kestavo-setup.ini" ]] &&
  fail "second install: the first is still there" || ok "second install: the first is removed"
servers_are "second install" "$second_win\\x86\\Kestavo.dll" "$second_win\\x64\\Kestavo.dll"
[[ "$(reg_value "HKLM\\$uninstall_key" 32 InstallLocation)" == "$second_win" ]] &&
  ok "second install: the Uninstall entry names it" || fail "second install: the Uninstall entry does not name it"
setup_log "$second" "$out/log-second.txt"
check "second install: its log says that the first was removed" "$out/log-second.txt" \
  '^Removing the Kestavo install in C:\\Program Files\\Kestavo first'
"$run" "$setup_win" /S
rc=$?
expect_rc "setup without /D=" 0
[[ -e $default ]] && fail "setup without /D=: installed into the default folder again" ||
  ok "setup without /D=: not into the default folder"
setup_log "$second" "$out/log-update.txt"
check "setup without /D=: updates the second where it is" "$out/log-update.txt" \
  '^Updating the install in C:\\Car PC\\Kestavo$'

# --- 5. a copy registered by hand ---------------------------------------------------------
phase "a copy registered by hand"
register_zip() {
  mkdir -p "$drive_c/Zip/x86" "$drive_c/Zip/x64"
  cp "$second/x86/Kestavo.dll" "$drive_c/Zip/x86/"
  cp "$second/x64/Kestavo.dll" "$drive_c/Zip/x64/"
  "$run" 'C:\windows\syswow64\regsvr32.exe' /s 'C:\Zip\x86\Kestavo.dll'
  "$run" regsvr32 /s 'C:\Zip\x64\Kestavo.dll'
}
register_zip
servers_are "registered by hand" 'C:\Zip\x86\Kestavo.dll' 'C:\Zip\x64\Kestavo.dll'
"$run" "$setup_win" /S
rc=$?
expect_rc "setup over a copy registered by hand" 0
setup_log "$second" "$out/log-zip.txt"
for a in x86:32 x64:64; do
  check "setup over a copy registered by hand: the log names ${a%:*} C:\\Zip" "$out/log-zip.txt" \
    "^The ${a#*:}-bit Kestavo.DVExtension is registered from C:\\\\Zip\\\\${a%:*}\\\\Kestavo\\.dll; the install points it at C:\\\\Car PC\\\\Kestavo\\\\${a%:*}\\\\Kestavo\\.dll\\.$"
done
servers_are "setup over a copy registered by hand" "$second_win\\x86\\Kestavo.dll" "$second_win\\x64\\Kestavo.dll"
register_zip

# The uninstaller's exit codes, as a script sees them with _?=.
run_line "\"$second_win\\Uninstall.exe\" /S /Foo _?=$second_win"
expect_rc "Uninstall.exe /S /Foo" 2
[[ -e "$second/Kestavo-setup.ini" ]] && ok "Uninstall.exe /S /Foo: nothing removed" ||
  fail "Uninstall.exe /S /Foo: removed the install"
run_line "\"$second_win\\Uninstall.exe\" /S _?=C:\\Zip"
expect_rc "Uninstall.exe /S _?= of a folder without an install" 2

quiet_uninstall HKLM "$second"
expect_rc "uninstall with a copy registered by hand" 0
servers_are "uninstall with a copy registered by hand: that registration stays" \
  'C:\Zip\x86\Kestavo.dll' 'C:\Zip\x64\Kestavo.dll'
[[ -e "$drive_c/Car PC" ]] && fail "uninstall: left $(find "$drive_c/Car PC" | tr '\n' ' ')" ||
  ok "uninstall: removed the install folder and C:\\Car PC, which the setup made"
reg_exists "HKLM\\$uninstall_key" 32 && fail "uninstall: its Uninstall entry is left" ||
  ok "uninstall: its Uninstall entry is gone"
"$run" 'C:\windows\syswow64\regsvr32.exe' /s /u 'C:\Zip\x86\Kestavo.dll'
"$run" regsvr32 /s /u 'C:\Zip\x64\Kestavo.dll'
no_kestavo_keys HKLM "the copy registered by hand, unregistered"

# --- 6. from all users to the current user -----------------------------------------------
phase "from all users to the current user"
"$run" "$setup_win" /S /AllUsers
rc=$?
expect_rc "install for all users" 0
"$run" "$setup_win" /S /CurrentUser
rc=$?
expect_rc "then for the current user" 0
reg_exists "HKLM\\$uninstall_key" 32 || [[ -e $default ]] &&
  fail "then for the current user: the install for all users is left" ||
  ok "then for the current user: the install for all users is removed"
user_folder="$(reg_value "HKCU\\$uninstall_key" 32 InstallLocation)"
[[ $user_folder == *'\AppData\Local\Programs\Kestavo' ]] &&
  ok "then for the current user: in the installed programs" ||
  fail "then for the current user: HKCU's Uninstall entry names [$user_folder]"
user_folder="$drive_c/${user_folder#C:\\}"
user_folder="${user_folder//\\//}"
# An install whose uninstaller fails is not installed over: a program that refuses
# the uninstaller's command line stands in for one.
cp "$user_folder/Uninstall.exe" "$out/Uninstall.exe"
cp "$drive_c/windows/system32/reg.exe" "$user_folder/Uninstall.exe"
"$run" "$setup_win" /S /AllUsers
rc=$?
expect_rc "over an install that its uninstaller cannot remove" 5
nothing_installed "over an install that its uninstaller cannot remove"
cp "$out/Uninstall.exe" "$user_folder/Uninstall.exe"
quiet_uninstall HKCU "$user_folder"
expect_rc "uninstall for the current user" 0
no_kestavo_keys HKCU "uninstall for the current user"
finish
