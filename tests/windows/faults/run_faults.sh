#!/usr/bin/env bash
# Faults that only a real Windows desktop shows, under Wine, in a prefix and a
# virtual X server of their own:
#   run_faults.sh <host.exe> <earth.exe> <Kestavo.dll> <holder.exe> <source dir>
#                 <shared dir or ""> <output dir> [case...]
# Each case runs the stand-in front end with the real Kestavo.dll against the
# stand-in Google Earth, with one thing going wrong, and checks the defined result:
# nothing lost, a log line where one can be written, no crash (the front end's
# script runs to its end and releases the extension), no hang (every command
# answers within its bound). Without cases, all of them run. Exit 77 means skipped.
#
# "resources" keeps Google Earth embedded and works it with the skin's commands for
# KESTAVO_WINE_SOAK_SECONDS (default 30), in laps of about 6 s, sampling the front
# end's handle, GDI and USER object counts after each; they must stay flat from the
# first lap to the last. The ten-minute run:
#   KESTAVO_WINE_SOAK_SECONDS=600 run_faults.sh ... resources
set -uo pipefail

host_exe="$1" earth_exe="$2" dll="$3" holder_exe="$4" src="$5" shared="$6" out="$7"
shift 7
cases=("$@")
[[ ${#cases[@]} -eq 0 ]] && cases=(hang die ignore-close clipboard clipboard-let-go log-locked places-locked
                                   power-cut registry two-objects resources)

if [[ -z "${KESTAVO_FAULTS_INNER:-}" ]]; then
  limit=$((570 + ${KESTAVO_WINE_SOAK_SECONDS:-30}))
  KESTAVO_FAULTS_INNER=1 timeout "$limit" "$src/tools/wine/xvfb" "$0" "$host_exe" \
    "$earth_exe" "$dll" "$holder_exe" "$src" "$shared" "$out" "${cases[@]}"
  exit $?
fi

if [[ -z "$shared" || ! -d "$shared/data/nmea" ]]; then
  echo "SKIP: no shared folder with NMEA recordings (KESTAVO_SHARED_DIR is empty)"
  exit 77
fi

rm -rf "$out" && mkdir -p "$out"
export KESTAVO_WINEPREFIX="$out/prefix"
run="$src/tools/wine/run"
winpath() { echo "Z:${1//\//\\}"; }
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
check() {  # check <what> <file> <extended regex>
  if grep -Eq -- "$3" "$2" 2>/dev/null; then ok "$1"; else fail "$1 (no /$3/ in ${2##*/})"; fi
}
check_not() {  # check_not <what> <file> <extended regex>
  if grep -Eq -- "$3" "$2" 2>/dev/null; then fail "$1 (/$3/ in ${2##*/})"; else ok "$1"; fi
}
# Every command of a transcript answered within `limit` ms.
check_bounded() {  # check_bounded <what> <transcript> <limit ms>
  local worst
  worst=$(grep -Eo '^[0-9]+ cmd .* ms=[0-9]+' "$2" | grep -Eo '[0-9]+$' | sort -n | tail -1)
  if [[ -n $worst && $worst -le $3 ]]; then ok "$1 (slowest command $worst ms)"
  else fail "$1 (slowest command ${worst:-none} ms, bound $3 ms)"; fi
}
finish() {
  WINEPREFIX="$KESTAVO_WINEPREFIX" wineserver -k 2>/dev/null
  exit "$1"
}

t0=$(date +%s.%N)
"$run" cmd /c exit 0 >/dev/null 2>&1   # boots the prefix
echo "prefix ready in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s"
drive_c="$KESTAVO_WINEPREFIX/drive_c"

mkdir -p "$out/GoogleEarth"
cp "$earth_exe" "$out/GoogleEarth/googleearth.exe"
"$run" "$out/GoogleEarth/googleearth.exe" --register || { fail "register earth"; finish 1; }
mkdir -p "$out/Kestavo"
cp "$dll" "$src"/data/*.ini "$out/Kestavo/"
regsvr32='regsvr32'
file "$dll" | grep -q 'PE32+' || regsvr32='C:\windows\syswow64\regsvr32.exe'
"$run" "$regsvr32" /s "$(winpath "$out/Kestavo/${dll##*/}")" || { fail "regsvr32"; finish 1; }
cp "$holder_exe" "$out/holder.exe"

places="$out/kml/myplaces.kml"
fresh_places() {
  mkdir -p "$out/kml"
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<kml xmlns="http://www.opengis.net/kml/2.2">\r\n<Document>\r\n<name>My Places</name>\r\n<open>1</open>\r\n<Placemark><name>Home</name></Placemark>\r\n</Document>\r\n</kml>\r\n' \
    >"$places"
}
kml_path() { "$run" reg add 'HKCU\Software\Google\GECommonSettings' /v KMLPath "$@" /f >/dev/null 2>&1; }
nmea="$shared/data/nmea/bundg_zeus_9.log"

# The holder: another program that keeps a file or the clipboard.
holder_pid=""
hold() {  # hold --lock <path> | --clipboard
  rm -f "$out/holder.ready"
  touch "$out/holder.keep"
  "$run" "$out/holder.exe" "$@" --ready "$(winpath "$out/holder.ready")" \
    --until-gone "$(winpath "$out/holder.keep")" &
  holder_pid=$!
  for _ in $(seq 1 200); do [[ -e $out/holder.ready ]] && return 0; sleep 0.1; done
  fail "holder did not get hold ($*)"
  return 1
}
let_go() {
  rm -f "$out/holder.keep"
  [[ -n $holder_pid ]] && wait "$holder_pid"
  holder_pid=""
}

# Runs the front end with a script; a "@snapshot" line in it is a meeting point:
# the front end waits there (pumping) while `on_meet` runs, then goes on.
on_meet=""
scenario_limit=120
scenario() {  # scenario <name> <earth options> <script text>
  # Each scenario has its own copy of the front end, so Wine keeps no state between them.
  local name="$1"
  T="$out/$name.transcript" J="$out/$name.journal" L="$out/$name.log"
  printf '%s\n' "$3" >"$out/$name.script"
  [[ -e $out/$name.host.exe ]] || cp "$host_exe" "$out/$name.host.exe"
  rm -f "$T" "$J"
  # A held log stays: removing it would let the front end make a new one.
  [[ -z $holder_pid ]] && rm -f "$drive_c/kestavo.txt"
  KESTAVO_EARTH_JOURNAL="$(winpath "$J")" KESTAVO_EARTH_OPTIONS="--max-life 45000 $2" \
    timeout "$scenario_limit" "$run" "$out/$name.host.exe" --script "$(winpath "$out/$name.script")" \
    --transcript "$(winpath "$T")" --nmea "$(winpath "$nmea")" --gps-interval 250 \
    --snapshot-marker "$(winpath "$out/$name.meet")" &
  local pid=$! met=0
  while kill -0 "$pid" 2>/dev/null; do
    if [[ -e $out/$name.meet && $met -eq 0 ]]; then
      met=1
      [[ -n $on_meet ]] && $on_meet
      rm -f "$out/$name.meet"
    fi
    sleep 0.1
  done
  wait "$pid"
  RC=$?
  cp "$drive_c/kestavo.txt" "$L" 2>/dev/null || : >"$L"
  "$run" taskkill /f /im googleearth.exe >/dev/null 2>&1
  echo "--- $name: front end exit code $RC"
  [[ $RC -eq 124 ]] && fail "$name: the front end hung (killed after $scenario_limit s)"
  on_meet=""
}
# The front end ran its script to the end and let the extension go.
survived() {  # survived <name>
  check "$1: the script ran to its end" "$T" "^[0-9]+ end failures="
  check "$1: the extension was released" "$T" "release refs=0"
}

kml_path /d "$(winpath "$out/kml")"

for c in "${cases[@]}"; do
  fresh_places
  case "$c" in
    hang)
      # Google Earth stops pumping its messages 7 s after its window appears.
      scenario hang "--hang-after 7000" "@clipboard-set user text before
ge_start;45;120
@until-indicator ge_running True 20000
@wait 8000
ge_flyto;Paris
ge_getdirections;gps position;Berlin
ge_togglegps
ge_fulltour
@label ge_tilt
@indicator ge_showgps
ge_close
@wait 500
@clipboard-get
@release"
      survived hang
      check "hang: Google Earth did hang" "$J" "event hang"
      check_bounded "hang: every command within the bound" "$T" 2500
      check "hang: labels still answer" "$T" "^[0-9]+ label ge_tilt 45$"
      check "hang: the skipped messages are logged" "$L" \
        "no answer from Google Earth: ge_flyto, [0-9]+ messages skipped"
      check "hang: the close too" "$L" "no answer from Google Earth: ge_close, "
      check "hang: the user's clipboard is intact" "$T" "^[0-9]+ clipboard user text before$"
      ;;
    die)
      # Google Earth's process is killed while embedded.
      kill_earth() { "$run" taskkill /f /im googleearth.exe >/dev/null 2>&1; }
      on_meet=kill_earth
      scenario die "" "ge_start;45;120
@until-indicator ge_running True 20000
@snapshot
@wait 1500
@indicator ge_running
ge_flyto;Paris
ge_togglegps
@label ge_tilt
ge_close
@wait 500
@release"
      survived die
      check "die: the watchdog sees it gone" "$T" "^[0-9]+ indicator ge_running False$"
      check_bounded "die: every command within the bound" "$T" 2500
      check "die: shutdown logged" "$L" "unloaded timers \(END\)"
      ;;
    ignore-close)
      scenario ignore-close "--ignore-close" "ge_start;45;120
@until-indicator ge_running True 20000
ge_close
@wait 2000
@indicator ge_running
@release"
      survived ignore-close
      check "ignore-close: Google Earth ignored WM_CLOSE" "$J" "event close-ignored"
      check_bounded "ignore-close: the close within the bound" "$T" 2500
      check "ignore-close: shutdown logged" "$L" "unloaded timers \(END\)"
      ;;
    clipboard)
      # Another program holds the clipboard open while the GPS link is cut and pasted
      # and Google Earth is closed.
      hold_clipboard() { hold --clipboard; }
      on_meet=hold_clipboard
      scenario clipboard "" "@clipboard-set user text before
ge_start;45;120
@until-indicator ge_running True 20000
@snapshot
ge_togglegps
ge_togglegps
ge_close
@wait 1000
@release"
      let_go
      survived clipboard
      check_bounded "clipboard: every command within the bound" "$T" 2500
      # The clipboard is free again: what the user had is still there.
      scenario clipboard-after "" "@clipboard-get"
      check "clipboard: the user's text survives" "$T" "^[0-9]+ clipboard user text before$"
      ;;
    clipboard-let-go)
      # Another program holds the clipboard when Kestavo would save the user's text,
      # and lets go mid-action, while Google Earth takes its time over End (before
      # the paste or the cut, and before anything is written back). The user's text
      # must be there afterwards, and Places must not get it. The user copied a
      # network link of their own, which a paste would add to Places.
      mine='<NetworkLink><name>mine</name></NetworkLink>'
      hold_until_end() { hold --clipboard --let-go-on "$(winpath "$J")" "0x0100 0x23 0x0"; }
      for step in cut paste close; do
        case $step in
          cut) body="ge_togglegps" ;;                    # the link is cut from Places
          paste) body="ge_togglegps
@wait 500
@snapshot
ge_togglegps" ;;                                          # and pasted back
          close) body="ge_close" ;;
        esac
        [[ $step != paste ]] && body="@snapshot
$body"
        on_meet=hold_until_end
        scenario "let-go-$step" "--slow-key 0x23 300" "@clipboard-set $mine
ge_start;45;120
@until-indicator ge_running True 20000
@wait 1000
$body
@wait 1500
@clipboard-get
@release"
        let_go
        survived "let-go $step"
        check "let-go $step: the holder let go at End" "$J" "msg .*qt_viewport 0x0100 0x23 0x0"
        check "let-go $step: the user's text is still there" "$T" "^[0-9]+ clipboard $mine$"
        check_not "let-go $step: Places never got the user's text" "$J" "event place-added mine"
        check "let-go $step: the busy clipboard is logged" "$L" "clipboard held by another program"
      done
      ;;
    log-locked)
      rm -f "$drive_c/kestavo.txt"
      hold --lock "$(winpath "$drive_c/kestavo.txt")" || continue
      scenario log-locked "" "ge_start;45;120
@wait 3000
@label ge_tilt
ge_close
@wait 500
@release"
      let_go
      survived log-locked
      # A command is not run without its log entry: the host gets error 70 at once.
      check "log-locked: ge_start refused with 70" "$T" "FAIL cmd ge_start;45;120: .*Permission denied"
      check "log-locked: ge_close refused with 70" "$T" "FAIL cmd ge_close: .*Permission denied"
      check "log-locked: labels still answer" "$T" "^[0-9]+ label ge_tilt 45$"
      [[ ! -s $L ]] && ok "log-locked: nothing was written to the locked log" ||
        fail "log-locked: the locked log got text"
      ;;
    places-locked)
      before=$(md5sum <"$places")
      hold --lock "$(winpath "$places")" || continue
      scenario places-locked "" "ge_start;45;120
@until-indicator ge_running True 20000
ge_close
@wait 500
@release"
      let_go
      survived places-locked
      [[ $(md5sum <"$places") == "$before" ]] && ok "places-locked: myplaces.kml unchanged" ||
        fail "places-locked: myplaces.kml changed"
      check "places-locked: the failure is logged" "$L" "err=(70|75|55) "
      ;;
    power-cut)
      # Power went off after the new file was written and before it replaced the
      # old one: the old file is whole, a half-written new one lies beside it.
      printf '<?xml version="1.0"?>\r\n<kml><Docu' >"$places.kestavo-new"
      scenario power-cut "" "@label ge_tilt
@release"
      survived power-cut
      check "power-cut: the user's places are kept" "$places" "<Placemark><name>Home</name></Placemark>"
      check "power-cut: the start's entry is in" "$places" "KESTAVO - VIEWMODE"
      n=$(grep -c "KESTAVO - VIEWMODE" "$places")
      [[ $n -eq 1 ]] && ok "power-cut: one entry, not two" || fail "power-cut: $n entries"
      [[ ! -e $places.kestavo-new ]] && ok "power-cut: the leftover is gone" ||
        fail "power-cut: the leftover is still there"
      ;;
    registry)
      long="C:\\$(printf 'x%.0s' $(seq 1 300))"
      for row in "missing" "dword" "long"; do
        "$run" reg delete 'HKCU\Software\Google\GECommonSettings' /v KMLPath /f >/dev/null 2>&1
        case $row in
          dword) kml_path /t REG_DWORD /d 7 ;;
          long) kml_path /d "$long" ;;
        esac
        scenario "registry" "" "@label ge_tilt
ge_start;45;120
@wait 2000
ge_close
@wait 500
@release"
        cp "$T" "$out/registry-$row.transcript"
        survived "registry $row"
        check_bounded "registry $row: every command within the bound" "$T" 2500
        check "registry $row: the start is logged" "$L" "startge"
      done
      kml_path /d "$(winpath "$out/kml")"
      ;;
    two-objects)
      # The front end releases the extension and creates a new one in the same process.
      scenario two-objects "" "ge_start;45;120
@until-indicator ge_running True 20000
ge_close
@wait 1500
@release
@create
@label ge_tilt
ge_start;45;120
@until-indicator ge_running True 20000
ge_flyto;Paris
ge_close
@wait 1500
@release"
      survived two-objects
      n=$(grep -c "created Kestavo.DVExtension" "$T")
      m=$(grep -c "release refs=0" "$T")
      [[ $n -eq 2 && $m -eq 2 ]] && ok "two-objects: two created, two released" ||
        fail "two-objects: $n created, $m released"
      n=$(grep -c "until ge_running True" "$T")
      [[ $n -eq 2 ]] && ok "two-objects: each embedded Google Earth" ||
        fail "two-objects: embedded $n times"
      check "two-objects: the second one works" "$J" 'event typed .* "PARIS"'
      check_bounded "two-objects: every command within the bound" "$T" 2500
      ;;
    resources)
      seconds=${KESTAVO_WINE_SOAK_SECONDS:-30}
      laps=$((seconds / 6))
      ((laps < 2)) && laps=2
      lap="ge_flyto;Paris
ge_togglegps
ge_nightmode
ge_addtilt;10
@wait 1500
ge_togglegps
ge_daymode
ge_addtilt;-10
ge_getdirections;gps position;Berlin
@wait 1500
ge_clear
@wait 2000
@resources"
      body="ge_start;45;120
@until-indicator ge_running True 20000
@wait 1000"
      for ((i = 0; i < laps; i++)); do body+=$'\n'"$lap"; done
      body+=$'\n'"ge_close
@wait 1500
@release
@resources"
      scenario_limit=$((seconds * 2 + 120))
      scenario resources "--max-life $((seconds * 2000 + 60000))" "$body"
      scenario_limit=120
      survived resources
      check_bounded "resources: every command within the bound" "$T" 2500
      grep -E '^[0-9]+ resources ' "$T" | sed 's/^[0-9]* //' >"$out/resources.txt"
      first=$(sed -n 1p "$out/resources.txt") last=$(tail -2 "$out/resources.txt" | head -1)
      echo "     after the first lap: $first; after the last ($laps laps): $last"
      echo "     after the release: $(tail -1 "$out/resources.txt")"
      grow() {  # grow <what> -> growth from the first lap to the last
        local a b
        a=$(grep -Eo "(^| )$1=[0-9]+" <<<"$first" | cut -d= -f2)
        b=$(grep -Eo "(^| )$1=[0-9]+" <<<"$last" | cut -d= -f2)
        echo $((b - a))
      }
      # Wine keeps GetProcessHandleCount and GetGuiResources at 0; the counts from the
      # tables stand in for them there. A count that is 0 measures nothing.
      for what in handles gdi user listed-handles probed-gdi windows; do
        v=$(grep -Eo "(^| )$what=[0-9]+" <<<"$first" | cut -d= -f2)
        if [[ ${v:-0} -eq 0 ]]; then echo "     $what: not counted here"; continue; fi
        counted=$((${counted:-0} + 1))
        g=$(grow "$what")
        [[ $g -le 2 ]] && ok "resources: $what flat at $v (grew by $g)" ||
          fail "resources: $what grew by $g from $v"
      done
      [[ ${counted:-0} -ge 2 ]] || fail "resources: fewer than two counts available"
      ;;
    *)
      fail "unknown case $c"
      ;;
  esac
done

echo "$fails failed checks"
[[ $fails -eq 0 ]] && finish 0
finish 1
