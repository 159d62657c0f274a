#!/usr/bin/env bash
# bench/report.sh's judged rows: a verdict from the spread of the blocks' ratios
# against the target (met within it, missed all beyond it, unclear across it), in the
# table and in the verdicts file that ./kestavo bench gates on; rows of a part that
# did not run say so and judge nothing.
# Usage: bench_report_test.sh SOURCE_DIR
set -u
src="$1"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); printf 'FAILED %s\n' "$*"; }

# Google Benchmark's CSV with the rows the table reads.
{
  printf '%s' 'name,iterations,real_time,cpu_time,time_unit,bytes_per_second,items_per_second,'
  echo 'label,error_occurred,error_message,"allocs","calls"'
  for row in "BM_WatchdogTick/0,57,2" "BM_WatchdogTick/1,92,4" "BM_WatchdogTick/2,27,1" \
    "BM_UiAction,8000,18" "BM_UiActionFloor,4000,18" "BM_Fill/1024,1200," \
    "BM_Fill/10240,11000," "BM_Fill/102400,110000," "BM_FillInTurn/1024,6000," \
    "BM_FillInTurn/102400,600000,"; do
    IFS=, read -r name ns calls <<<"$row"
    echo "\"$name\",1000,$ns,$ns,ns,,,,,,0,$calls"
  done
} >"$work/bench.csv"
printf 'gps 100\ngps.own 50\nrunning 10\nrunning.own 5\n' >"$work/icounts.txt"

# judged ROW MIN MAX: a judged row's lines, its median between the two.
judged() {
  printf '%s.subject_ns 1200\n%s.floor_ns 1000\n%s.blocks 11\n' "$1" "$1" "$1"
  printf '%s.ratio %s\n' "$1" "$(awk -v a="$2" -v b="$3" 'BEGIN { print (a + b) / 2 }')"
  printf '%s.ratio_min %s\n%s.ratio_max %s\n' "$1" "$2" "$1" "$3"
}
{
  echo "native.tmpfs.fs tmpfs"
  judged native.tmpfs.gps.cpu 1.30 1.50  # the spread's top on the target: met
  judged native.tmpfs.gps.wall 1.30 1.60
  judged native.tmpfs.sim_replace.cpu 1.1 1.2
  echo "native.disk.fs ext4"
  judged native.disk.gps.cpu 1.6 1.9  # shown, never judged
  judged native.disk.gps.wall 1.0 1.1
  echo "native.gps.allocs_core 0.00"
  echo "native.gps.allocs_platform 30.00"
} >"$work/judged.txt"
{
  judged wine.gps.wall 1.15 1.25   # across the target: unclear
  judged wine.gps.whole 1.21 1.30  # all beyond: missed
  judged wine.gps.cpu 1.5 1.6
  printf 'wine.gps.allocs_core 0.00\nwine.gps.allocs_platform 1.00\n'
  printf 'wine.searching.wall_ns 20000\nwine.searching.cpu_ns 10000\n'
  printf 'wine.searching_floor.wall_ns 19000\n'
} >"$work/wine.txt"

report() {  # WINE_LINES: the table in $work/table.md, the verdicts in $work/verdicts.txt
  bash "$src/bench/report.sh" "$work/bench.csv" "$work/icounts.txt" "$1" "a machine" \
    "$work/judged.txt" "$work/verdicts.txt" >"$work/table.md" 2>"$work/stderr.txt"
  rc=$?
}
# row TEXT: the table's first row that holds TEXT, its Met cell last.
row() { grep -F -m1 -- "$1" "$work/table.md" | awk -F' \\| ' '{ print $NF }' | tr -d ' |'; }

report "$work/wine.txt"
[[ $rc -eq 0 && ! -s $work/stderr.txt ]] && ok ||
  bad "report.sh: exit $rc, $(cat "$work/stderr.txt")"
verdicts="$(cut -f1 "$work/verdicts.txt" | tr '\n' ' ')"
[[ $verdicts == "met met unclear missed missed " ]] && ok || bad "verdicts: '$verdicts'"
while IFS='|' read -r text want; do
  got="$(row "$text")"
  [[ $got == "$want" ]] && ok || bad "the row '$text' says '$got', not '$want'"
done <<'EOF'
CPU, on tmpfs (native)|met
the same, wall, on tmpfs (native)|
GPS refresh, CPU, on the disk|
Allocations per GPS refresh (native)|met
with the fix read through automation, wall (Wine)|unclear
CPU of the thread and the wineserver (Wine)|**missed**
thread CPU alone (Wine)|
Allocations per GPS refresh on Win32|**missed**
EOF
grep -q -F '1.40× (1.30–1.50)' "$work/table.md" && ok ||
  bad "the tmpfs row shows no median with its spread: $(grep -F 'on tmpfs (native)' "$work/table.md")"
grep -q -F 'wine.gps.whole: 1.25× (1.21–1.30), target ≤ 1.2×' "$work/verdicts.txt" && ok ||
  bad "the verdicts file does not give the missed row's figures: $(cat "$work/verdicts.txt")"

# Without Wine its rows say so, and only the native rows are judged.
: >"$work/nowine.txt"
report "$work/nowine.txt"
[[ $rc -eq 0 ]] && ok || bad "report.sh without Wine: exit $rc, $(cat "$work/stderr.txt")"
[[ $(cut -f1 "$work/verdicts.txt" | tr '\n' ' ') == "met met " ]] && ok ||
  bad "verdicts without Wine: $(cat "$work/verdicts.txt")"
grep -q -F '| GPS refresh on Win32 under Wine | not run (no Wine build) |' "$work/table.md" &&
  ok ||
  bad "no 'not run' row for Wine"

# An allocation every few refreshes is an average under 1: it shows as it is and misses.
sed -i 's/^native.gps.allocs_core .*/native.gps.allocs_core 0.40/' "$work/judged.txt"
report "$work/nowine.txt"
[[ $(cut -f1 "$work/verdicts.txt" | tr '\n' ' ') == "met missed " ]] && ok ||
  bad "verdicts with 0.4 allocations a refresh: $(cat "$work/verdicts.txt")"
[[ $(row "Allocations per GPS refresh (native)") == "**missed**" ]] && ok ||
  bad "0.4 allocations a refresh are not missed in the table"
grep -q -F '| 0.40 Kestavo'"'"'s core, 30 the simulated desktop'"'"'s |' "$work/table.md" && ok ||
  bad "the count is not shown as measured: $(grep -F 'Allocations per GPS refresh (native)' "$work/table.md")"

printf '%d passed, %d failed\n' "$passed" "$failed"
[[ $failed -eq 0 ]]
