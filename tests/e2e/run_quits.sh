#!/usr/bin/env bash
# Google Earth ending before it is embedded, over and over, under Wine, in a prefix
# and a virtual X server of its own:
#   run_quits.sh <arch x86|x64> <host.exe> <earth.exe> <Kestavo.dll> <source dir>
#                <output dir> [rounds]
# Each round the stand-in front end starts a Google Earth through Kestavo that ends
# a few milliseconds after its main window has its title, while the watchdog
# searches with the picture box known: closed (its windows destroyed) in the odd
# rounds, crashed (its process ended) in the even ones, at 10 to 45 ms: before or
# during the watchdog's next tick, which comes within 50 ms. A closing one takes 3 ms
# per widget, about 120 ms in all, over its windows going (the toolbar frame among
# the first, the main window last), so that a tick that meets it finds it half gone.
# Then it starts the next Google Earth, which must be embedded, and closes it again.
# A Google Earth that ends while the watchdog's tick looks at its widgets must not be
# taken for the older layout, which would stop the watchdog for good; the script
# stops at the first round that fails. At the end a Google Earth of the older layout
# that stays still stops the watchdog. Default 16 rounds (KESTAVO_QUIT_ROUNDS). Exit
# 77 means skipped.
set -uo pipefail

arch="$1" host_exe="$2" earth_exe="$3" dll="$4" src="$5" out="$6"
rounds="${7:-${KESTAVO_QUIT_ROUNDS:-16}}"

if [[ -z "${KESTAVO_QUITS_INNER:-}" ]]; then
  KESTAVO_QUITS_INNER=1 timeout 280 "$src/tools/wine/xvfb" \
    "$0" "$arch" "$host_exe" "$earth_exe" "$dll" "$src" "$out" "$rounds"
  exit $?
fi

# shellcheck source=../../tools/wine/checks.sh
source "$src/tools/wine/checks.sh"

t0=$(date +%s)

standins_prepare "$earth_exe" || { fail "register earth"; finish; }
standins_register_kestavo "$arch" "$dll" || { fail "regsvr32"; finish; }

journal="$out/journal.txt"
transcript="$out/transcript.txt"
script="$out/quits.script"
export KESTAVO_EARTH_JOURNAL="$(winpath "$journal")"
# Every Google Earth ends by itself within a minute, whatever becomes of the run.
life="--max-life 60000"
{
  for ((i = 1; i <= rounds; i++)); do
    delay=$((10 + (i - 1) * 35 / (rounds > 1 ? rounds - 1 : 1)))
    ending="--die-after $delay"
    ((i % 2)) && ending="--quit-after $delay --slow-close 3"
    cat <<EOF
# round $i: ends $delay ms after it has its title ($ending)
@earth-options $life $ending
ge_start;45;120
@until-earth-gone 15000
@until-indicator ge_running False 5000
@earth-options $life
ge_start;45;120
@until-indicator ge_running True 10000
@window-info
ge_close
@until-earth-gone 15000
@until-indicator ge_running False 5000
@stop-if-failed
EOF
  done
  # Last, a Google Earth of the older layout, which stays: the watchdog stops, as it
  # always has (the release then waits its 5 s for a close that nothing ends).
  cat <<EOF
@earth-options $life --generation 3
ge_start;45;120
@wait 2000
@indicator ge_running
@window-info
@release
EOF
} >"$script"

"$run" "$host_exe" --script "$(winpath "$script")" --transcript "$(winpath "$transcript")"
rc=$?
cp "$KESTAVO_WINEPREFIX/drive_c/kestavo.txt" "$out/kestavo.txt" 2>/dev/null
echo "front end exit code $rc; transcript, journal and log in $out"

ran=$(grep -c "^[0-9]* > @earth-options .* --\(quit\|die\)-after" "$transcript")
n=$(grep -c "event quit$" "$journal")
m=$(grep -c "event die$" "$journal")
[[ $n -eq $(((ran + 1) / 2)) && $m -eq $((ran / 2)) ]] &&
  ok "$n Google Earths closed and $m crashed a few ms after their title" ||
  fail "closed $n and crashed $m in $ran rounds, not every round's own way"
embedded=$(grep -c "window-info embedded=1 visible=1 frame=0" "$transcript")
[[ $embedded -eq $rounds ]] && ok "the next Google Earth was embedded in each of $rounds rounds" ||
  fail "the next Google Earth was embedded in $embedded of $rounds rounds"
# The "EMbed: " lines beyond those of the next Google Earths are the ones embedded
# before they ended; the others went while the watchdog searched.
early=$(($(grep -c "^EMbed: " "$out/kestavo.txt") - embedded))
echo "     $early of the $ran that ended were embedded first, $((ran - early)) went unembedded"
if grep -q "generation=3" "$journal"; then
  older=$(sed -n '/event start .* generation=3/,$p' "$journal")
  # One WM_NULL: one tick looked at it, and no tick after; never shown.
  [[ $(grep -c "msg Google Earth 0x0000 " <<<"$older") -eq 1 ]] &&
    ! grep -q "msg Google Earth 0x0018 " <<<"$older" &&
    grep -Eq "^[0-9]+ window-info embedded=0 toplevel=1$" "$transcript" &&
    ok "the older layout, asked once, stays unembedded: the watchdog stopped" ||
    fail "the older layout was not left alone"
elif [[ $ran -eq $rounds ]]; then
  fail "the older layout's Google Earth never started after the $rounds rounds"
fi
grep -E "^[0-9]+ (FAIL|stopped)" "$transcript" | head -5
[[ $rc -eq 0 ]] || fail "the front end reported failures"
grep -q "release refs=0" "$transcript" && ok "the extension was released" ||
  fail "the extension was not released"
echo "$fails failed checks, $(($(date +%s) - t0)) s"
finish
