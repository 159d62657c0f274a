#!/usr/bin/env bash
# The built-in drive through the real Kestavo.dll under Wine, with the stand-in front
# end and the stand-in Google Earth, in a prefix and a virtual X server of its own:
#   demo.sh <arch x86|x64> <host.exe> <earth.exe> <Kestavo.dll> <kestavo-sim> <source dir> <output dir>
# A session of its own, shorter than the simulated demo's and timed by the front end's
# script: ge_start;45;120, embedding, ge_settilt;60, a GPS toggle, main and ge_embed,
# night mode and back, ge_close and the release, while the front end's GPS object
# replays the drive. Leaves the transcript, the stand-in's journal, Kestavo's KML
# files and log, and a screenshot of the front end's window in the output folder.
set -uo pipefail

arch="$1" host_exe="$2" earth_exe="$3" dll="$4" sim="$5" src="$6" out="$7"

if [[ -z "${KESTAVO_DEMO_INNER:-}" ]]; then
  KESTAVO_DEMO_INNER=1 timeout 600 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

rm -rf "$out" && mkdir -p "$out"
# shellcheck source=standins.sh
source "$src/tools/wine/standins.sh"
fail() { echo "kestavo demo --windows: $*" >&2; standins_stop; exit 1; }

echo "== preparing a Wine prefix with the stand-in Google Earth"
standins_prepare "$earth_exe" || fail "the stand-in Google Earth did not register"
standins_register_kestavo "$arch" "$dll" || fail "regsvr32 Kestavo.dll failed"

# The drive as the front end's GPS receiver gives it: every 10th second of the 31
# minutes, one fix each 100 ms, so that the drive passes in about 20 seconds.
"$sim" nmea --drive town-and-country --every 10 >"$out/drive.nmea" ||
  fail "kestavo-sim could not write the drive"
cat >"$out/demo.script" <<'SCRIPT'
@clipboard-set the user's clipboard text
ge_start;45;120
@until-indicator ge_running True 60000
@window-info
@wait 2000
ge_settilt;60
@label ge_tilt
@wait 2000
ge_togglegps
@indicator ge_showgps
@wait 1000
ge_togglegps
@indicator ge_showgps
@wait 2000
main
@indicator ge_showgps
@wait 1000
ge_embed
@indicator ge_showgps
@wait 2000
ge_nightmode
@label ge_darkness
@wait 2000
@snapshot
@wait 2000
ge_daymode
@label ge_darkness
@wait 2000
ge_close
@wait 2000
@clipboard-get
@release
SCRIPT

journal="$out/journal.txt"
transcript="$out/transcript.txt"
marker="$out/snapshot.marker"
export KESTAVO_EARTH_JOURNAL="$(winpath "$journal")"
export KESTAVO_EARTH_OPTIONS="--max-life 180000"
echo "== driving town-and-country through Kestavo.dll ($arch)"
"$run" "$host_exe" --script "$(winpath "$out/demo.script")" \
  --transcript "$(winpath "$transcript")" --nmea "$(winpath "$out/drive.nmea")" \
  --gps-interval 100 --snapshot-marker "$(winpath "$marker")" &
host_pid=$!
# The front end's window only, not the whole virtual screen around it.
standins_screenshot_on "$marker" "$out/screenshot-$arch.png" "$host_pid" Drivolan
wait "$host_pid"
rc=$?
cp "$KESTAVO_WINEPREFIX/drive_c/kestavo.txt" "$out/kestavo.txt" 2>/dev/null
standins_stop

grep -E '^[0-9]+ (cmd|label|indicator|until|window-info|clipboard|release)' "$transcript" 2>/dev/null |
  sed 's/^/  /'
reads=$(grep -c 'event read .*GPS\.KML' "$journal" 2>/dev/null)
echo "Google Earth's stand-in read GPS.KML ${reads:-0} times"
echo "transcript $transcript"
echo "journal    $journal"
echo "KML files  $out/Kestavo"
echo "log        $out/kestavo.txt"
[[ -s "$out/screenshot-$arch.png" ]] && echo "screenshot $out/screenshot-$arch.png"
[[ $rc -eq 0 ]] || fail "the front end reported failures (see $transcript)"
