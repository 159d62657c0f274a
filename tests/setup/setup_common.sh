# Sourced by the setup program's Wine tests (run_setup.sh, run_setup_cases.sh): the
# checks (tools/wine/checks.sh), Kestavo's keys and files, and the registry and
# uninstaller helpers. Needs $src (the source tree) and $out (the run's own folder,
# emptied here).
# shellcheck source=../../tools/wine/checks.sh
source "$src/tools/wine/checks.sh"

uninstall_key='Software\Microsoft\Windows\CurrentVersion\Uninstall\Kestavo'
data_files=()
for f in "$src"/data/*.ini; do data_files+=("${f##*/}"); done
installed_files=(INSTALL.txt skins.md Uninstall.exe Kestavo-setup.ini Kestavo-setup.log)
for a in x86 x64; do
  installed_files+=("$a/Kestavo.dll" "$a/kestavo-check.exe")
  for f in "${data_files[@]}"; do installed_files+=("$a/$f"); done
done

# reg_value <root\key> <32|64> [value]: the value's data ("" when absent).
reg_value() {
  local value=(/ve)
  [[ $# -ge 3 ]] && value=(/v "$3")
  "$run" reg query "$1" "${value[@]}" "/reg:$2" 2>/dev/null | tr -d '\r' |
    sed -n 's/^ *[^ ].*REG_[A-Z_]* *//p' | head -n 1
}
reg_exists() { "$run" reg query "$1" "/reg:$2" >/dev/null 2>&1; }
# The class's server for all users, and servers_are <what> <x86 dll> <x64 dll>: the
# class in the 32-bit and the 64-bit view.
server_key="HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32"
servers_are() {
  local got32 got64
  got32="$(reg_value "$server_key" 32)" got64="$(reg_value "$server_key" 64)"
  [[ $got32 == "$2" && $got64 == "$3" ]] && ok "$1: the class names $2 and $3" ||
    fail "$1: the class names [$got32] and [$got64], not $2 and $3"
}

# The uninstaller as Windows' list of programs starts it (UninstallString): it runs
# from a copy in the temporary folder and returns at once, so wait until its entry
# has gone.
uninstall() {  # uninstall <root> <windows folder>
  "$run" "$2\\Uninstall.exe" /S || { fail "uninstaller started"; return; }
  for _ in $(seq 1 120); do
    reg_exists "$1\\$uninstall_key" 32 || break
    sleep 0.5
  done
  WINEPREFIX="$KESTAVO_WINEPREFIX" timeout 30 wineserver -w
}

no_kestavo_keys() {  # no_kestavo_keys <root> <what>
  local view key left=0
  for view in 32 64; do
    for key in "Software\\Classes\\CLSID\\$clsid" "Software\\Classes\\Kestavo.DVExtension" \
      "Software\\Classes\\TypeLib\\$libid" "$uninstall_key"; do
      if reg_exists "$1\\$key" "$view"; then
        fail "$2: $1\\$key left in the $view-bit view"
        left=1
      fi
    done
  done
  [[ $left -eq 0 ]] && ok "$2: no Kestavo key left in $1 (both views)"
}

# Runs a Windows command line exactly as written, from a batch file (which waits for
# the program; Wine would quote an argument with a blank, /D= and _?= take none): sets
# $rc to its exit code.
run_line() {  # run_line <command line>
  printf '@%s\r\n@exit /b %%errorlevel%%\r\n' "$1" >"$out/line.cmd"
  "$run" cmd /c "$(winpath "$out/line.cmd")"
  rc=$?
}

# The uninstaller as a script starts it, by the QuietUninstallString under <root>: sets
# $rc to its exit code. Run in place, it leaves a copy of itself that removes it and
# the folder once it has ended: wait for that.
quiet_uninstall() {  # quiet_uninstall <root> <folder>
  local line
  line="$(reg_value "$1\\$uninstall_key" 32 QuietUninstallString)"
  run_line "$line"
  for _ in $(seq 1 60); do
    [[ -e "$2/Uninstall.exe" ]] || break
    sleep 0.5
  done
  WINEPREFIX="$KESTAVO_WINEPREFIX" timeout 30 wineserver -w
}

# The setup program's own log, Kestavo-setup.log in <folder>, as UTF-8 in <file>.
setup_log() {  # setup_log <folder> <file>
  iconv -f UTF-16 -t UTF-8 "$1/Kestavo-setup.log" 2>/dev/null | tr -d '\r' >"$2"
}
