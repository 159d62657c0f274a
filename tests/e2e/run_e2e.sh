#!/usr/bin/env bash
# The whole road under Wine, in a prefix and a virtual X server of its own:
#   run_e2e.sh <arch x86|x64> <host.exe> <earth.exe> <Kestavo.dll or ""> <source dir>
#              <shared dir or ""> <output dir>
# The stand-in Google Earth is registered as the KML handler, Kestavo.dll with
# regsvr32, and the stand-in front end runs road.script against both; then its
# transcript, the stand-in's journal and C:\kestavo.txt are checked. A screenshot
# goes to <output dir>/e2e-<arch>.png. Without a DLL only the stand-ins run (the
# front end's GPS class is created through the registry, Google Earth follows a
# link). Exit 77 means skipped.
set -uo pipefail

arch="$1" host_exe="$2" earth_exe="$3" dll="$4" src="$5" shared="$6" out="$7"
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

# Own X server: the clipboard and the top-level windows must be this test's alone.
if [[ -z "${KESTAVO_E2E_INNER:-}" ]]; then
  KESTAVO_E2E_INNER=1 timeout 280 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

if [[ -z "$shared" || ! -d "$shared/data/nmea" ]]; then
  echo "SKIP: no shared folder with NMEA recordings (KESTAVO_SHARED_DIR is empty)"
  exit 77
fi

rm -rf "$out" && mkdir -p "$out"
# shellcheck source=../../tools/wine/standins.sh
source "$src/tools/wine/standins.sh"
fails=0
check() {  # check <what> <file> <extended regex>
  if grep -Eq -- "$3" "$2"; then echo "ok   $1"; else echo "FAIL $1 (no /$3/ in ${2##*/})"; fails=$((fails + 1)); fi
}
finish() {
  standins_stop
  exit "$1"
}

standins_prepare "$earth_exe" || { echo "FAIL register earth"; finish 1; }

nmea="$shared/data/nmea/bundg_zeus_9.log"
journal="$out/journal.txt"
transcript="$out/transcript.txt"
export KESTAVO_EARTH_JOURNAL="$(winpath "$journal")"
export KESTAVO_EARTH_OPTIONS="--max-life 120000"

if [[ -z "$dll" ]]; then
  # The stand-ins on their own.
  cat >"$out/standins.script" <<EOF
@gps-check
@wait 300
@gps-check
EOF
  "$run" "$host_exe" --no-extension --script "$(winpath "$out/standins.script")" \
    --transcript "$(winpath "$transcript")" --nmea "$(winpath "$nmea")" --gps-interval 100
  rc=$?
  check "front end ran clean" "$transcript" "end failures=0"
  check "GPS class created through the registry" "$transcript" "gps-check valid=-1 lat=52\.8"
  sed -e 's/\[GPSLAT\]/52.85/g; s/\[GPSLON\]/5.31/g; s/\[[A-Z]*\]/1/g' "$src/data/GPS.kml.ini" \
    >"$out/GPS.KML"
  sed -e "s|\[GPSKML\]|$(winpath "$out/GPS.KML" | sed 's/\\/\\\\/g')|; s/\[TITLE\]/GPS/" "$src/data/Net.kml.ini" \
    >"$out/NET.kml"
  KESTAVO_EARTH_OPTIONS="--max-life 2600" "$run" "$out/GoogleEarth/googleearth.exe" \
    "$(winpath "$out/NET.kml")"
  check "earth follows the network link" "$journal" "event place-added KESTAVO - GPS .*interval=1"
  reads=$(grep -c "event read .*GPS.KML lat=52.85" "$journal")
  [[ $reads -ge 2 ]] && echo "ok   earth re-read GPS.KML $reads times" ||
    { echo "FAIL earth re-read GPS.KML only $reads times"; fails=$((fails + 1)); }
  [[ $rc -eq 0 && $fails -eq 0 ]] && finish 0
  finish 1
fi

# Kestavo, registered per machine beside its data files.
standins_register_kestavo "$arch" "$dll" || { echo "FAIL regsvr32"; finish 1; }

marker="$out/snapshot.marker"
# The front end reads its script as ANSI text, as a skin's strings are.
iconv -f UTF-8 -t CP1252 "$here/road.script" >"$out/road.script" ||
  { echo "FAIL road.script into code page 1252"; finish 1; }
"$run" "$host_exe" --script "$(winpath "$out/road.script")" \
  --transcript "$(winpath "$transcript")" --nmea "$(winpath "$nmea")" --gps-interval 250 \
  --snapshot-marker "$(winpath "$marker")" &
host_pid=$!
# Screenshot when the front end asks for it (bounded by the front end's own 30 s).
standins_screenshot_on "$marker" "$out/e2e-$arch.png" "$host_pid"
wait "$host_pid"
rc=$?
log="$KESTAVO_WINEPREFIX/drive_c/kestavo.txt"
cp "$log" "$out/kestavo.txt" 2>/dev/null
echo "front end exit code $rc; transcript, journal and log in $out"

check "ge_start hands back the host command" "$transcript" "cmd ge_start;45;120 rc=3 CMD=LOAD;KESTAVO.SKIN\|\|GE_EMBED"
check "the host loads the skin and sends GE_EMBED" "$transcript" "cmd GE_EMBED rc=2"
check "Google Earth launched hidden with Net.kml" "$journal" "event start .*show=0 .*file=.*\\\\Net\.kml"
check "embedded: ge_running" "$transcript" "until ge_running True"
check "embedded into the picture box and sized to it" "$transcript" \
  "window-info embedded=1 visible=1 frame=0 pic=([0-9]+)x([0-9]+) earth=0,0,\1x\2 render=1 \1x\2"
n=$(grep -Eo 'event read .*GPS\.KML lat=[0-9.]+ lon=[0-9.]+' "$journal" | sort -u | wc -l)
[[ $n -ge 2 ]] && echo "ok   follows GPS ticks ($n distinct positions read)" ||
  { echo "FAIL follows GPS ticks (only $n distinct positions)"; fails=$((fails + 1)); }
for k in 0x50 0x41 0x52 0x49 0x53; do
  check "fly-to key $k" "$journal" "msg .*/mFlyCombo/combo edit 0x0100 $k 0x0"
done
check "fly-to text typed" "$journal" 'event typed .*/mFlyCombo/combo edit .S. "PARIS"'
check "fly-to go clicked" "$journal" "event click .*/mFlyGoPixmapButton"
# The second place: clear empties the field, the comma and the U with diaeresis come
# as WM_CHAR (the comma's code 0x2C is no key of its own), the rest as keys.
check "clear empties the fly-to field" "$journal" "event cleared fly"
check "comma as a character" "$journal" "msg .*/mFlyCombo/combo edit 0x0102 0x2C 0x1"
check "U with diaeresis as a character" "$journal" "msg .*/mFlyCombo/combo edit 0x0102 0xDC 0x1"
LC_ALL=C grep -aEq 'event typed .*/mFlyCombo/combo edit .1. "M'$'\xDC''NCHEN, 48\.1"' "$journal" &&
  echo "ok   second place typed whole: MÜNCHEN, 48.1" ||
  { echo "FAIL second place not typed whole"; fails=$((fails + 1)); }
if grep -Eq "msg .*/mFlyCombo/combo edit 0x0100 0x2C " "$journal"; then
  echo "FAIL a comma sent as key 0x2C (Print Screen)"; fails=$((fails + 1))
else
  echo "ok   no key 0x2C"
fi
check "darkened through Mode.KML" "$journal" "event read .*Mode\.KML .*overlay=128"
check "Places cut at close" "$journal" "event cut KESTAVO - GPS"
check "closed" "$journal" "event close$"
check "clipboard back" "$transcript" "clipboard user text before$"
check "release" "$transcript" "release refs=0"
check "shutdown logged" "$log" "closed GE"
check "shutdown ended" "$log" "unloaded timers \(END\)"
[[ -s "$out/e2e-$arch.png" ]] && echo "ok   screenshot $out/e2e-$arch.png" ||
  { echo "FAIL no screenshot"; fails=$((fails + 1)); }
[[ $rc -eq 0 ]] || { echo "FAIL front end reported failures:"; grep FAIL "$transcript"; fails=$((fails + 1)); }
echo "$fails failed checks"
[[ $fails -eq 0 ]] && finish 0
finish 1
