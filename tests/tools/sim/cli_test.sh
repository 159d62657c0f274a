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
  '$GPRMC,120002,V,4808.220,N,01134.520,E,,,010624,,,N*6C' \
  '$GPRMC,120003,A,4808.220,N,01134.540,E,016.2,090.0,010624,,,A*00' 'not a sentence' \
  >"$work/short.nmea"

expect help 0 'replay --drive NAME' "$sim" --help
expect no-command 2 'no command' "$sim"
expect unknown-option 2 'unknown option --frob' "$sim" --frob run x
expect run-missing 3 "cannot read the script $work/none.txt: No such file or directory" \
  "$sim" --folder "$work/f1" run "$work/none.txt"
expect run-folder-as-script 3 "cannot read the script $work: Is a directory" "$sim" run "$work"
expect run-bad-line 4 "bad.txt:2: wait: not a number" "$sim" --folder "$work/f2" run "$work/bad.txt"

# Bad script lines: NAME|CODE|PATTERN|LINES (\n between lines). Each is checked
# before anything runs; a ge_ word that Kestavo does not know is only a warning.
while IFS='|' read -r name code pattern lines; do
  printf "$lines\n" >"$work/$name.txt"
  expect "script-$name" "$code" "^$work/$name.txt:$pattern" "$sim" --folder "$work/s-$name" run "$work/$name.txt"
done <<'TABLE'
swapped-wait|4|2: unknown statement 'wiat'; did you mean 'wait'\?$|ge_start\nwiat 500
swapped-show|4|1: unknown statement 'shwo'; did you mean 'show'\?$|shwo
upper-case-gps|4|1: unknown statement 'GPS'; did you mean 'gps'\?$|GPS 48 11 30 90
two-edits|4|1: unknown statement 'wayt5'; did you mean 'wait'\?$|wayt5 500
front-end-word|4|1: unknown statement 'stop'; did you mean 'show'\?$|stop
wait-past-a-day|4|1: wait: not a number of milliseconds from 0 to 86400000 \(a day\): 86400001$|wait 86400001
wait-int64|4|1: wait: not a number of milliseconds from 0 to 86400000 \(a day\): 9223372036854775807$|wait 9223372036854775807
wait-beyond-int64|4|1: wait: not a number .*: 99999999999999999999$|wait 99999999999999999999
unknown-ge-word|0|2: warning: unknown command 'ge_nightmod', sent as written; did you mean 'ge_nightmode'\?$|ge_start\nge_nightmod
ge-word-with-blank|0|1: warning: unknown command 'ge_flyto Paris', sent as written; did you mean 'ge_flyto'\?$|ge_flyto Paris
TABLE
# Words that Kestavo knows, one three edits from a statement, and a word close to a
# statement but written with ";" go to the front end without a word.
printf 'main\nexit\nesc\nMAIN\nstop;\nwait;5\nge_start\nGE_CLOSE\nshowtime\n' >"$work/quiet.txt"
out="$("$sim" --folder "$work/s-quiet" run "$work/quiet.txt" 2>&1 >/dev/null)"
[[ $? -eq 0 && -z $out ]] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED script-quiet: $out"; }
# The sent line is the one the warning named: it reaches the front end as written.
expect unknown-ge-word-sent 0 '> ge_nightmod' "$sim" --folder "$work/s-sent" run "$work/unknown-ge-word.txt"
expect run-good 0 'CMD replaced by "LOAD;KESTAVO.SKIN\|\|GE_EMBED"' \
  "$sim" --folder "$work/f3" run "$work/good.txt"
# Every label and lamp of Kestavo's tables, after each command and in show.
expect run-lamps 0 'ge_darkness=255 ge_zoomhold=0 ge_zoomouthold=0 ge_zoominhold=0 ge_headinghold=0 +lamps ge_showgps=True ge_running=True ge_gpsfix=True ge_route=False$' \
  "$sim" --folder "$work/f4" run "$work/good.txt"
expect show-lamps 0 '^labels ge_tilt=30 ge_darkness=0 ge_zoomhold=0 ge_zoomouthold=0 ge_zoominhold=0 ge_headinghold=0 +lamps .* ge_gpsfix=False ge_route=False$' \
  "$sim" --folder "$work/f4b" run "$work/good.txt"

# A skin command goes as written: with its trailing blank, ge_close is no command of
# Kestavo's (result 0, and a warning), as in Drivolan.
printf 'ge_close \n  wait 10  \n' >"$work/blank.txt"
expect trailing-blank-sent 0 '^> ge_close $' "$sim" --folder "$work/b1" run "$work/blank.txt"
expect trailing-blank-result 0 '^  result 0$' "$sim" --folder "$work/b2" run "$work/blank.txt"
expect trailing-blank-warning 0 "blank.txt:1: warning: unknown command 'ge_close ', sent as written; did you mean 'ge_close'\?" \
  "$sim" --folder "$work/b3" run "$work/blank.txt"

# Scripts in UTF-8 or UTF-16; what Google Earth shows comes out as UTF-8. A second
# place replaces the first; the comma and the U with diaeresis arrive.
printf 'ge_start\nwait 1000\nge_flyto;M\xc3\xbcnchen\nge_flyto;Paris, France\nge_getdirections;K\xc3\xb6ln;\xc5\x81\xc3\xb3d\xc5\xba\n' >"$work/utf8.txt"
expect utf8-place 0 $'Google Earth: fly to M\xc3\x9cNCHEN$' "$sim" --folder "$work/u1" run "$work/utf8.txt"
expect utf8-second-place 0 'Google Earth: fly to PARIS, FRANCE$' "$sim" --folder "$work/u2" run "$work/utf8.txt"
expect utf8-best-fit 0 $'Google Earth: directions from K\xc3\x96LN to L\xc3\x93DZ$' "$sim" --folder "$work/u3" run "$work/utf8.txt"
iconv -f UTF-8 -t UTF-16 "$work/utf8.txt" >"$work/utf16.txt"
expect utf16-place 0 $'Google Earth: fly to M\xc3\x9cNCHEN$' "$sim" --folder "$work/u4" run "$work/utf16.txt"
grep -aq $'PC: ge_flyto;M\xfcnchen : KESTAVO' "$work/u4/C/kestavo.txt" && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED utf16-log: the log does not hold the place in code page 1252"; }
# A place too long to type: one line in the log, the rest of the session goes on.
printf 'ge_start\nwait 1000\nge_flyto;%s\nge_flyto;Rome\n' "$(printf '%40000s' '' | tr ' ' a)" >"$work/long.txt"
expect long-place-rest-runs 0 'Google Earth: fly to ROME$' "$sim" --folder "$work/u6" run "$work/long.txt"
grep -q '^typing into field 1: 40000 characters, more than 32767; nothing typed' "$work/u6/C/kestavo.txt" &&
  passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED long-place-logged: no line in the log"; }
printf 'ge_start\nge_flyto;K\xf6ln\n' >"$work/ansi.txt"
expect not-utf8 4 "ansi.txt:2: not UTF-8 text \(byte 0xF6\)" "$sim" --folder "$work/u5" run "$work/ansi.txt"

# Re-runs: --fresh empties a folder that kestavo-sim made, and only such a folder.
[[ -f $work/f4/.kestavo-sim ]] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED marker: no .kestavo-sim in a folder kestavo-sim made"; }
touch "$work/f4/left-over"
expect fresh-rerun 0 'ge_darkness=255' "$sim" --folder "$work/f4" --fresh run "$work/good.txt"
[[ ! -e $work/f4/left-over && -f $work/f4/.kestavo-sim && -f $work/f4/C/kestavo.txt ]] &&
  passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED fresh-emptied: $(ls -A "$work/f4")"; }
[[ $(grep -c 'PC: ge_start;30' "$work/f4/C/kestavo.txt") -eq 1 ]] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED fresh-log: the old log was kept"; }
expect reused-says-fresh 1 'earlier run .*, or add --fresh$' "$sim" --folder "$work/f4" run "$work/good.txt"
mkdir -p "$work/mine/C" && touch "$work/mine/keep.txt"
expect fresh-foreign 1 "cannot use the working folder $work/mine: --fresh empties only a working folder that kestavo-sim made" \
  "$sim" --folder "$work/mine" --fresh run "$work/good.txt"
[[ -f $work/mine/keep.txt && -d $work/mine/C && ! -e $work/mine/.kestavo-sim ]] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED fresh-foreign-kept: $(ls -A "$work/mine")"; }
mkdir -p "$work/linked" && touch "$work/outside.txt" && ln -s "$work/outside.txt" "$work/f4/link"
ln -s "$work/linked" "$work/f4/dirlink"
expect fresh-links 0 'ge_darkness=255' "$sim" --folder "$work/f4" --fresh run "$work/good.txt"
[[ -f $work/outside.txt && -d $work/linked && ! -e $work/f4/link ]] && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED fresh-links: a link's target went"; }
expect fresh-no-folder 2 '--fresh needs --folder DIR' "$sim" --fresh run "$work/good.txt"
expect run-exit 0 "host: leaves Kestavo's screen" "$sim" --folder "$work/f5" run "$work/good.txt"
[[ -f $work/f3/C/Kestavo/GPS.kml && -f $work/f3/C/Kestavo/NET.kml && -f $work/f3/C/kestavo.txt ]] \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED run-files: no KML files or log in the folder"; }
example="$(cd "$(dirname "$0")/../../../tools/sim/examples" && pwd)/night-drive.txt"
expect example 0 'zoom table 0=500 20=650' "$sim" --folder "$work/fx" run "$example"
expect example-earth 0 'Google Earth: fly to PARIS' "$sim" --folder "$work/fy" run "$example"
expect shell 0 'ge_tilt=60' bash -c "printf 'ge_settilt;60\nwait 5\nquit\n' | '$sim' --folder '$work/f6' shell"
expect shell-error 4 '^line 2: wait: not a number' \
  bash -c "printf 'ge_settilt;60\nwait x\n' | '$sim' --folder '$work/f7' shell"
expect shell-error-count 4 '^kestavo-sim: 1 line of standard input failed$' \
  bash -c "printf 'ge_settilt;60\nwait x\n' | '$sim' --folder '$work/f7x' shell"
expect shell-typo 4 "line 1: unknown statement 'shwo'" \
  bash -c "printf 'shwo\nquit\n' | '$sim' --folder '$work/f7b' shell"
expect shell-warning 0 "line 1: warning: unknown command 'ge_nightmod'" \
  bash -c "printf 'ge_nightmod\n' | '$sim' --folder '$work/f7c' shell"

# Working folders: one line with the path and the reason; a folder of an earlier
# run is refused and keeps its files.
touch "$work/afile"
expect folder-is-a-file 1 "cannot use the working folder $work/afile: Not a directory" \
  "$sim" --folder "$work/afile" run "$work/good.txt"
expect folder-under-a-file 1 "cannot use the working folder $work/afile/sub: Not a directory" \
  "$sim" --folder "$work/afile/sub" run "$work/good.txt"
expect folder-reused 1 "cannot use the working folder $work/f3: it holds the drive C: of an earlier run" \
  "$sim" --folder "$work/f3" run "$work/good.txt"
# A folder that may not be written: as root, the run drops to nobody to meet one.
as_user=()
if [[ $(id -u) -eq 0 ]] && command -v setpriv >/dev/null; then
  as_user=(setpriv --reuid=65534 --regid=65534 --clear-groups)
  chmod 755 "$work"
  # Only where nobody may run the program and read its files.
  { "${as_user[@]}" "$sim" --help && "${as_user[@]}" test -r "$KESTAVO_DATA/Zooms.ini" -a -r "$work/good.txt"; } \
    >/dev/null 2>&1 || as_user=()
fi
if [[ $(id -u) -ne 0 || ${#as_user[@]} -gt 0 ]]; then
  mkdir -p "$work/readonly" && chmod 555 "$work/readonly"
  expect folder-read-only 1 "cannot use the working folder $work/readonly: Permission denied" \
    "${as_user[@]}" "$sim" --folder "$work/readonly" run "$work/good.txt"
  expect folder-under-read-only 1 "cannot use the working folder $work/readonly/sub: Permission denied" \
    "${as_user[@]}" "$sim" --folder "$work/readonly/sub" run "$work/good.txt"
  chmod 755 "$work/readonly"
else
  echo "skipped folder-read-only: run as root, and nobody (setpriv) cannot run $sim"
fi
expect replay-no-source 2 'one of --drive NAME and --nmea FILE' "$sim" replay
expect replay-unknown-drive 2 "no built-in drive 'moon'" "$sim" --folder "$work/f8" replay --drive moon
expect replay-missing-nmea 3 'cannot read the NMEA file' "$sim" --folder "$work/f9" replay --nmea "$work/none.nmea"
expect replay-no-fix 5 'no valid fix in .*nofix.nmea \(2 lines: 2 RMC \(2 without a fix\)' \
  "$sim" --folder "$work/f10" replay --nmea "$work/nofix.nmea"
expect replay-missing-zooms 3 "cannot read the zoom file $work/none.ini: No such file or directory" \
  "$sim" --folder "$work/f11" replay --drive town-and-country --zooms "$work/none.ini"
expect replay-bad-speedup 2 'speedup needs a number' "$sim" replay --drive town-and-country --speedup fast
expect replay-nmea 0 'fixes +3 \(2 valid\)' "$sim" --folder "$work/f12" replay --nmea "$work/short.nmea"
grep -q 'nmea  *6 lines: 3 RMC (1 without a fix), 1 GGA, 0 other sentences ignored; 2 dropped (1 bad checksum, 1 not a sentence, 0 unreadable fields)' \
  "$work/f12/summary.txt" && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED replay-dropped:"; cat "$work/f12/summary.txt"; }
cp "$work/f12/summary.txt" "$work/summary-first.txt"
expect replay-again 1 'holds the drive C: of an earlier run' "$sim" --folder "$work/f12" replay --nmea "$work/short.nmea"
cmp -s "$work/f12/summary.txt" "$work/summary-first.txt" && passed=$((passed + 1)) ||
  { failed=$((failed + 1)); echo "FAILED replay-again-kept: the first run's summary changed"; }
[[ -s $work/f12/zoom-profile.svg && -s $work/f12/summary.txt ]] \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED replay-files: no picture or summary"; }
expect replay-bad-zoom-hold 2 'zoom-hold needs a number of seconds from 0 to 3600' "$sim" replay --drive town-and-country --zoom-hold -1
expect replay-bad-heading-hold 2 'heading-hold needs a speed' "$sim" replay --drive town-and-country --heading-hold 5kmh
expect run-zoom-hold 2 'belong to replay' "$sim" --zoom-hold 3 run "$work/good.txt"
expect replay-held 0 'held +[0-9.]+ % of the driving time.*' "$sim" --folder "$work/f14" replay --nmea "$work/short.nmea" --zoom-hold 3 --heading-hold 5
grep -q 'ZoomHold=3' "$work/f14/C/Kestavo/Kestavo.ini" && grep -q "table's range" "$work/f14/zoom-profile.svg" \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED replay-held-files: no Kestavo.ini or no table's range"; }
expect replay-direction-holds 0 "off the table  [0-9.]+ % of the driving time closer than the table's range, [0-9.]+ % farther" \
  "$sim" --folder "$work/f15" replay --nmea "$work/short.nmea" --zoom-out-hold 1 --zoom-in-hold 10
grep -q '^ZoomOutHold=1' "$work/f15/C/Kestavo/Kestavo.ini" && grep -q '^ZoomInHold=10' "$work/f15/C/Kestavo/Kestavo.ini" &&
  grep -Eq '^hunts +[0-9]+ \(a range held under 10 s' "$work/f15/summary.txt" \
  && passed=$((passed + 1)) || { failed=$((failed + 1)); echo "FAILED replay-direction-files: no Kestavo.ini keys or no hunts"; }
expect replay-bad-zoom-in-hold 2 "zoom-in-hold needs a number of seconds from 0 to 3600, not 'x'" "$sim" replay --drive town-and-country --zoom-in-hold x
expect nmea-unknown-drive 2 "no built-in drive 'moon'" "$sim" nmea --drive moon
expect nmea-bad-every 2 'every needs a whole number' "$sim" nmea --drive town-and-country --every 0
# The drive as a recording replays as one: every 60th of its 1869 fixes.
"$sim" nmea --drive town-and-country --every 60 >"$work/drive.nmea"
expect nmea-replays 0 'fixes +32 ' "$sim" --folder "$work/f13" replay --nmea "$work/drive.nmea"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
