#!/usr/bin/env bash
# kestavo-sim's command line: exit codes and messages, and a short run and replay.
# Usage: cli_test.sh KESTAVO_SIM DATA_DIR
set -u
sim="$1"
export KESTAVO_DATA="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0

# expect NAME CODE PATTERN COMMAND...: the exit code, and PATTERN (grep -E) in the
# combined output.
expect() {
  local name="$1" code="$2" pattern="$3" out rc
  shift 3
  out="$("$@" 2>&1)"
  rc=$?
  if [[ $rc -eq $code ]] && grep -qE -- "$pattern" <<<"$out"; then
    passed=$((passed + 1))
  else
    failed=$((failed + 1))
    printf 'FAILED %s: exit %s (wanted %s), output:\n%s\n' "$name" "$rc" "$code" "$out"
  fi
}

printf 'ge_start;30\nwait 600\n# comment\n\nshow\ngps 48.1 11.5 20 90\nwait 1000\nge_setdarkness;300\nge_close\nwait 200\n' \
  >"$work/good.txt"
printf 'ge_start\nwait 5x\n' >"$work/bad.txt"
printf '%s\r\n' '$GPRMC,120000,V,,,,,,,010624,,,N*51' '$GPRMC,120001,V,,,,,,,010624,,,N*50' \
  >"$work/nofix.nmea"
printf '%s\r\n' '$GPGGA,120000,4808.220,N,01134.500,E,1,08,0.9,520.0,M,47.0,M,,*42' \
  '$GPRMC,120000,A,4808.220,N,01134.500,E,016.2,090.0,010624,,,A*78' \
  '$GPRMC,120001,A,4808.220,N,01134.520,E,016.2,090.0,010624,,,A*7B' \
  '$GPRMC,120002,V,4808.220,N,01134.520,E,,,010624,,,N*6C' >"$work/short.nmea"

expect help 0 'replay --drive NAME' "$sim" --help
expect no-command 2 'no command' "$sim"
expect unknown-option 2 'unknown option --frob' "$sim" --frob run x
expect run-missing 3 'cannot read the script' "$sim" --folder "$work/f1" run "$work/none.txt"
expect run-bad-line 4 "bad.txt:2: wait: not a number" "$sim" --folder "$work/f2" run "$work/bad.txt"
expect run-good 0 'CMD replaced by "LOAD;KESTAVO.SKIN\|\|GE_EMBED"' \
  "$sim" --folder "$work/f3" run "$work/good.txt"
expect run-lamps 0 'ge_darkness=255 +lamps ge_showgps=True ge_running=True' \
  "$sim" --folder "$work/f4" run "$work/good.txt"
expect run-exit 0 "host: leaves Kestavo's screen" "$sim" --folder "$work/f5" run "$work/good.txt"
[[ -f $work/f3/C/Kestavo/GPS.kml && -f $work/f3/C/Kestavo/NET.kml && -f $work/f3/C/kestavo.txt ]] \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED run-files: no KML files or log in the folder"; }
example="$(cd "$(dirname "$0")/../../../../tools/sim/examples" && pwd)/night-drive.txt"
expect example 0 'zoom table 0=500 20=650' "$sim" --folder "$work/fx" run "$example"
expect example-earth 0 'Google Earth: fly to PARIS' "$sim" --folder "$work/fy" run "$example"
expect shell 0 'ge_tilt=60' bash -c "printf 'ge_settilt;60\nwait x\nquit\n' | '$sim' --folder '$work/f6' shell"
expect shell-error 0 'line 2: wait: not a number' \
  bash -c "printf 'ge_settilt;60\nwait x\n' | '$sim' --folder '$work/f7' shell"
expect replay-no-source 2 'one of --drive NAME and --nmea FILE' "$sim" replay
expect replay-unknown-drive 2 "no built-in drive 'moon'" "$sim" --folder "$work/f8" replay --drive moon
expect replay-missing-nmea 3 'cannot read the NMEA file' "$sim" --folder "$work/f9" replay --nmea "$work/none.nmea"
expect replay-no-fix 5 'no valid fix in .*nofix.nmea \(2 RMC' "$sim" --folder "$work/f10" replay --nmea "$work/nofix.nmea"
expect replay-missing-zooms 3 'missing zoom file' "$sim" --folder "$work/f11" replay --drive town-and-country --zooms "$work/none.ini"
expect replay-bad-speedup 2 'speedup needs a number' "$sim" replay --drive town-and-country --speedup fast
expect replay-nmea 0 'fixes +3 \(2 valid\)' "$sim" --folder "$work/f12" replay --nmea "$work/short.nmea"
[[ -s $work/f12/zoom-profile.svg && -s $work/f12/summary.txt ]] \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED replay-files: no picture or summary"; }
expect replay-bad-zoom-hold 2 'zoom-hold needs seconds from 0 to 3600' "$sim" replay --drive town-and-country --zoom-hold -1
expect replay-bad-heading-hold 2 'heading-hold needs a speed' "$sim" replay --drive town-and-country --heading-hold 5kmh
expect run-zoom-hold 2 'belong to replay' "$sim" --zoom-hold 3 run "$work/good.txt"
expect replay-held 0 'held +[0-9.]+ % of the driving time.*' "$sim" --folder "$work/f14" replay --nmea "$work/short.nmea" --zoom-hold 3 --heading-hold 5
grep -q 'ZoomHold=3' "$work/f14/C/Kestavo/Kestavo.ini" && grep -q "table's range" "$work/f14/zoom-profile.svg" \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED replay-held-files: no Kestavo.ini or no table's range"; }
expect nmea-unknown-drive 2 "no built-in drive 'moon'" "$sim" nmea --drive moon
expect nmea-bad-every 2 'every needs a whole number' "$sim" nmea --drive town-and-country --every 0
# The drive as a recording replays as one: every 60th of its 1869 fixes.
"$sim" nmea --drive town-and-country --every 60 >"$work/drive.nmea"
expect nmea-replays 0 'fixes +32 ' "$sim" --folder "$work/f13" replay --nmea "$work/drive.nmea"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
