#!/usr/bin/env bash
# kestavo-check.exe under Wine, in a prefix and a virtual X server of its own:
#   run_check.sh <arch x86|x64> <kestavo-check.exe> <earth.exe> <stage dir>
#                <source dir> <output dir>
# <stage dir>/x86 and /x64 hold the Release installs of both architectures; both are
# registered, each with its own regsvr32, and the stand-in Google Earth is the KML
# handler with a Places folder: a good install, on which every check passes. Then
# each fault alone, put in and taken out again, must give exactly its own failure
# (or warning) and its advice; one of them is a registration that names the DLL of
# the other architecture. With --earth: the stand-in started and closed by the
# check, a running one left running, and one without a widget, which the check
# names with its step and the windows found there.
set -uo pipefail

arch="$1" check_exe="$2" earth_exe="$3" stage="$4" src="$5" out="$6"

if [[ -z "${KESTAVO_CHECK_INNER:-}" ]]; then
  KESTAVO_CHECK_INNER=1 timeout 280 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

# shellcheck source=../../../tools/wine/checks.sh
source "$src/tools/wine/checks.sh"

other=x64; [[ $arch == x64 ]] && other=x86
regsvr32_of() { [[ $1 == x86 ]] && echo 'C:\windows\syswow64\regsvr32.exe' || echo regsvr32; }
register() {  # register <arch> [/u]
  local a="$1"
  shift
  "$run" "$(regsvr32_of "$a")" /s "$@" "$(winpath "$out/Kestavo/$a/Kestavo.dll")"
}

# run_check <name> <expected status> [arguments...]: the output in <name>.txt.
run_check() {
  local name="$1" want="$2"
  shift 2
  "$run" "$(winpath "$out/kestavo-check.exe")" "$@" 2>&1 | tr -d '\r' >"$out/$name.txt"
  local rc=${PIPESTATUS[0]}
  # Under a heavy load Wine's launcher now and then fails to start the program at all
  # (it prints this and the program never runs): once more then.
  if grep -q '^Application could not be started' "$out/$name.txt"; then
    echo "note $name: Wine did not start kestavo-check.exe; once more"
    "$run" "$(winpath "$out/kestavo-check.exe")" "$@" 2>&1 | tr -d '\r' >"$out/$name.txt"
    rc=${PIPESTATUS[0]}
  fi
  if [[ $rc -eq $want ]]; then ok "$name: exit status $want"; else
    fail "$name: exit status $rc, not $want"; sed 's/^/     | /' "$out/$name.txt"; fi
}
# only <name> <regex of the one line not ok> <regex of its advice>
only() {
  local lines
  lines="$(grep -E '^(warning|FAILED) ' "$out/$1.txt")"
  if [[ $(grep -c . <<<"$lines") -eq 1 ]] && grep -Eq -- "$2" <<<"$lines"; then
    ok "$1: exactly its own finding"
  else
    fail "$1: not exactly one finding /$2/:"; sed 's/^/     | /' <<<"$lines"
  fi
  if grep -EA1 '^(warning|FAILED) ' "$out/$1.txt" | grep -Eq -- "^ +what to do: .*$3"; then
    ok "$1: its advice"
  else
    fail "$1: no advice /$3/"
  fi
}
has() {  # has <name> <what> <regex>
  if grep -Eq -- "$3" "$out/$1.txt"; then ok "$1: $2"; else fail "$1: $2 (no /$3/)"; fi
}

standins_prepare "$earth_exe" || { fail "register the stand-in Google Earth"; finish; }
for a in x86 x64; do
  mkdir -p "$out/Kestavo/$a"
  cp "$stage/$a"/* "$out/Kestavo/$a/"
  register "$a" || fail "register the $a Kestavo.dll"
done
cp "$check_exe" "$out/kestavo-check.exe"
own="$out/Kestavo/$arch"
journal="$out/journal.txt"
export KESTAVO_EARTH_JOURNAL="$(winpath "$journal")"
export KESTAVO_EARTH_OPTIONS="--max-life 60000"

# --- the command line -------------------------------------------------------------
run_check help 0 --help
has help "explains the checks" "^5\. With --earth"
run_check bad-argument 3 --bogus
has bad-argument "names the argument" "unknown argument --bogus"
run_check report-without-file 3 --report

# --- a good install ---------------------------------------------------------------
run_check good 0 --report "$(winpath "$out/report.txt")"
has good "both registrations" "^ok +registration: both architectures are registered"
has good "the $arch DLL's folder" "^ok +extension folder: .*Kestavo\\\\$arch is writable"
has good "the Net template's placeholders" \
  "^ok +data file Net\.kml\.ini: placeholders \[TITLE\] \[GPSKML\]"
has good "the zoom table's rows" "^ok +data file Zooms\.ini: [0-9]+ rows: 0="
has good "Google Earth" "^ok +Google Earth: .*googleearth\.exe"
has good "where Kestavo's entry goes" "^ok +Places: .* at line 5 \(after the first <open>1</open>\)"
if cmp -s "$out/good.txt" <(tr -d '\r' <"$out/report.txt"); then
  ok "good: --report holds the same text"
else
  fail "good: --report differs from the output"
fi
grep -q $'\r$' "$out/report.txt" && ok "good: the report's lines end in CR LF" ||
  fail "good: the report's lines do not end in CR LF"

# --- each fault alone --------------------------------------------------------------
# Unregistering either architecture removes the ProgID that both share: the own one
# is registered anew.
register "$other" /u
register "$arch"
run_check one-architecture 1
own_bits=32 other_bits=64
[[ $arch == x64 ]] && own_bits=64 other_bits=32
only one-architecture \
  "^warning +registration: .* for $own_bits-bit front ends only: a $other_bits-bit Drivolan cannot load it" \
  "register the $other Kestavo\.dll"
register "$other"

# The 32-bit view naming the 64-bit DLL: a 32-bit front end cannot load it.
"$run" reg add "HKLM\\Software\\Classes\\CLSID\\$clsid\\InprocServer32" /ve \
  /d "$(winpath "$out/Kestavo/x64/Kestavo.dll")" /reg:32 /f >/dev/null 2>&1
run_check other-architecture 2
only other-architecture \
  '^FAILED +registration \(32-bit front ends\): .*Kestavo\\x64\\Kestavo\.dll .* is 64-bit: 32-bit front ends cannot load it' \
  'register the x86 Kestavo\.dll with C:\\Windows\\SysWOW64\\regsvr32\.exe'
register x86

log="$KESTAVO_WINEPREFIX/drive_c/kestavo.txt"
mv "$log" "$out/kestavo.txt.kept"
mkdir "$log"  # a folder in its place cannot be written, also by root
run_check unwritable-log 2
only unwritable-log '^FAILED +log: C:\\kestavo\.txt cannot be written' "give the users write access"
rmdir "$log" && mv "$out/kestavo.txt.kept" "$log"

mv "$own/RoadZooms.ini" "$out/RoadZooms.ini.kept"
run_check missing-data-file 2
only missing-data-file "^FAILED +data file RoadZooms\.ini: missing" \
  "put the shipped RoadZooms\.ini back"
mv "$out/RoadZooms.ini.kept" "$own/RoadZooms.ini"

# Rows that are all commented out read as Kestavo's default row alone.
cp "$own/Zooms.ini" "$out/Zooms.ini.kept"
printf '/30=600\r\n/60=900\r\n' >"$own/Zooms.ini"
run_check commented-zoom-rows 1
only commented-zoom-rows \
  '^warning +data file Zooms\.ini: holds no speed=range row but 0=300' "put the shipped Zooms\.ini back"
mv "$out/Zooms.ini.kept" "$own/Zooms.ini"

cp "$own/Net.kml.ini" "$out/Net.kml.ini.kept"
sed -i 's/\[GPSKML\]/GPS.KML/' "$own/Net.kml.ini"
run_check template-without-gpskml 2
only template-without-gpskml \
  '^FAILED +data file Net\.kml\.ini: placeholders \[TITLE\]; without \[GPSKML\]' \
  "add \[GPSKML\]"
mv "$out/Net.kml.ini.kept" "$own/Net.kml.ini"

printf '[Camera]\r\nZoomHold=3\r\nHeadingHold=fast\r\n' >"$own/Kestavo.ini"
run_check bad-ini-value 2
only bad-ini-value \
  '^FAILED +Kestavo\.ini: \[Camera\] ZoomOutHold=3 s, ZoomInHold=3 s, HeadingHold=off' "write each value as a number"
has bad-ini-value "Kestavo's own line for the value" "^ +Kestavo\.ini \[Camera\] HeadingHold.*fast"
rm "$own/Kestavo.ini"

"$run" reg delete 'HKCR\Google Earth.kmlfile\shell\open\command' /f >/dev/null 2>&1
run_check no-google-earth 2
only no-google-earth '^FAILED +Google Earth: not found' "install Google Earth"
"$run" "$out/GoogleEarth/googleearth.exe" --register >/dev/null

places="$out/kml/myplaces.kml"
cp "$places" "$out/myplaces.kept"
sed -i 's#</Document>#</Folder>#' "$places"
run_check broken-places 2
only broken-places \
  '^FAILED +Places: .*myplaces\.kml is not well-formed XML: line 6, </Folder> where </Document> belongs' \
  "restore it from"
if cmp -s "$places" <(sed 's#</Document>#</Folder>#' "$out/myplaces.kept"); then
  ok "broken-places: left as it was"
else
  fail "broken-places: the file was changed"
fi
mv "$out/myplaces.kept" "$places"

run_check good-again 0

# --- Google Earth's windows ---------------------------------------------------------
rm -f "$journal"
run_check earth-started 0 --earth
has earth-started "says that it waits" \
  "^Started Google Earth as Kestavo does \(hidden\); waiting up to 60 s"
has earth-started "every widget found" \
  "^ok +widget PlacesViewportWindow: .* / mLayerTree / qt_viewport: found, 0x"
has earth-started "closes what it started" \
  "^ok +Google Earth's windows: Google Earth, which this check started, is closed again"
journal_has() {  # journal_has <what> <regex of an event>
  if grep -Eq "^[0-9]+ event $2" "$journal"; then ok "$1"; else fail "$1 (no event /$2/)"; fi
}
journal_has "earth-started: started hidden with Net.kml" "start .*show=0 .*Net\.kml"
journal_has "earth-started: the stand-in ended" "exit"

rm -f "$journal"
KESTAVO_EARTH_OPTIONS="--max-life 30000" "$run" "$out/GoogleEarth/googleearth.exe" &
earth_pid=$!
for _ in $(seq 1 100); do
  grep -Eq "^[0-9]+ event tree" "$journal" 2>/dev/null && break
  sleep 0.1
done
run_check earth-running 0 --earth
has earth-running "uses the running one" \
  "^ok +Google Earth's windows: main window \"Google Earth\", 0x[0-9A-F]+, already running"
if kill -0 "$earth_pid" 2>/dev/null && ! grep -Eq "^[0-9]+ event close" "$journal"; then
  ok "earth-running: left running"; else fail "earth-running: not left running"; fi
kill "$earth_pid" 2>/dev/null
wait "$earth_pid" 2>/dev/null
standins_stop

rm -f "$journal"
KESTAVO_EARTH_OPTIONS="--max-life 60000 --leave-out mFlyCombo" run_check earth-left-out 2 --earth
only earth-left-out \
  '^FAILED +widget FlyToEditWindow: qt_central_widget / .* / mFlyFrame / mFlyCombo / combo edit: missing at step 12 "mFlyCombo" under "mFlyFrame" 0x' \
  "post this report"
has earth-left-out "lists the widget that is there" \
  '^ +there: class "QWidget", text "mFlyGoPixmapButton", 0x'
has earth-left-out "finds the rest" "^ok +widget FlyToGoButton: .*: found"
has earth-left-out "closes what it started" "is closed again"
cp "$out/earth-left-out.txt" "$out/earth-left-out-report-$arch.txt"

finish
