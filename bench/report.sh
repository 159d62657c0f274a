#!/usr/bin/env bash
# Makes the performance table of ./kestavo bench from its three sources:
#   report.sh BENCH_CSV ICOUNTS WINE_LINES MACHINE
# BENCH_CSV: kestavo_bench --benchmark_format=csv; ICOUNTS: "gps N" and "running N"
# lines (icount_check.sh --print); WINE_LINES: kestavo_wine_timing's "name value"
# lines (empty when Wine was not run); MACHINE: one line about the machine.
# Writes Markdown to standard output.
set -euo pipefail

csv="$1" icounts="$2" wine="$3" machine="$4"
declare -A V

# name.cpu_ns, name.real_ns, name.allocs, name.calls from Google Benchmark's CSV.
while read -r key value; do V[$key]="$value"; done < <(awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
  {
    name = $1; gsub(/"/, "", name)
    unit = $col["time_unit"]; f = unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1
    print name ".cpu_ns", $col["cpu_time"] * f
    print name ".real_ns", $col["real_time"] * f
    if ("allocs" in col && $col["allocs"] != "") print name ".allocs", $col["allocs"]
    if ("calls" in col && $col["calls"] != "") print name ".calls", $col["calls"]
  }' "$csv")
while read -r key value; do V[icount.$key]="$value"; done <"$icounts"
if [[ -s $wine ]]; then
  while read -r key value; do V[$key]="$value"; done <"$wine"
fi

get() { echo "${V[$1]:-}"; }
# calc EXPRESSION [name=value...]: awk arithmetic, printed with %.*
calc() { awk "BEGIN { printf \"$1\", $2 }"; }
ns() {  # a time in ns, readable
  awk -v t="$1" 'BEGIN {
    if (t == "") { print "-"; exit }
    if (t >= 1e6) printf "%.2f ms", t / 1e6; else if (t >= 1e3) printf "%.2f µs", t / 1e3;
    else printf "%.0f ns", t }'
}
ratio() { [[ -n $1 && -n $2 ]] && calc "%.2f×" "$1 / $2" || echo "-"; }
met() { awk -v r="$1" -v t="$2" 'BEGIN { print (r <= t ? "yes" : "**no**") }'; }

gps="$(get BM_GpsRefresh.cpu_ns)" gps_floor="$(get BM_GpsRefreshFloor.cpu_ns)"
gps_wall="$(get BM_GpsRefresh.real_ns)" gps_floor_wall="$(get BM_GpsRefreshFloor.real_ns)"
gps_ratio="$(calc %.2f "$gps / $gps_floor")"
gps_wall_ratio="$(calc %.2f "$gps_wall / $gps_floor_wall")"
extra_allocs="$(calc %.0f "$(get BM_GpsRefresh.allocs) - $(get BM_GpsRefreshFloor.allocs)")"
f1="$(get BM_Fill/1024.cpu_ns)" f10="$(get BM_Fill/10240.cpu_ns)" f100="$(get BM_Fill/102400.cpu_ns)"
t1="$(get BM_FillInTurn/1024.cpu_ns)" t100="$(get BM_FillInTurn/102400.cpu_ns)"
s="$(get BM_WatchdogTick/0.cpu_ns)" r="$(get BM_WatchdogTick/1.cpu_ns)" c="$(get BM_WatchdogTick/2.cpu_ns)"
idle_native="$(calc %.1f "$s * 20 * 3600 / 1e6")"
ui="$(get BM_UiAction.cpu_ns)" ui_floor="$(get BM_UiActionFloor.cpu_ns)"

cat <<EOF2
# Performance

Made by \`./kestavo bench\` on $(date -u +%Y-%m-%d) ($machine). Every ratio compares
two figures of the same run. Native figures are the core on the simulated desktop
(Release build, Google Benchmark, CPU time); Wine figures are the x86 build on the
real Windows platform under Wine (wall time, which includes the wineserver's share).

| # | What | Measured | Floor | Ratio | Target | Met |
|---|------|----------|-------|-------|--------|-----|
| 1 | GPS refresh, \`WriteGpsKml("GPS")\`, CPU (native) | $(ns "$gps") | $(ns "$gps_floor") replace of the same bytes | ${gps_ratio}× | ≤ 1.3× | $(met "$gps_ratio" 1.3) |
| 1 | GPS refresh, wall (native, with the flush to disk) | $(ns "$gps_wall") | $(ns "$gps_floor_wall") | ${gps_wall_ratio}× | (see note 1) | |
| 1 | Allocations per GPS refresh beyond the floor's | $extra_allocs | 0 beyond the output buffer | - | 1 (the buffer) | $( [[ $extra_allocs -le 1 ]] && echo yes || echo "**no**, see note 1") |
| 2 | Template filling, 1 KB | $(ns "$f1") | | $(calc "%.2f ns/byte" "$f1 / 1024") | linear | |
| 2 | Template filling, 10 KB | $(ns "$f10") | | $(calc "%.2f ns/byte" "$f10 / 10240") | linear | |
| 2 | Template filling, 100 KB | $(ns "$f100") | | $(calc "%.2f ns/byte" "$f100 / 102400") | linear | $(awk -v a="$f1" -v b="$f100" 'BEGIN { r = (b / 100) / a; print (r < 1.5 ? "yes" : "**no**") }') (100 KB/1 KB per byte: $(calc %.2f "($f100 / 100) / $f1")) |
| 2 | The former fill, a pass per placeholder, 1 KB / 100 KB | $(ns "$t1") / $(ns "$t100") | | $(calc "%.1f×" "$t100 / $f100") the new fill's time | | |
| 3 | Watchdog tick, Searching (native) | $(ns "$s"), $(get BM_WatchdogTick/0.calls) window calls | 2 calls: FindWindowA for each title | | exactly the required calls | $( [[ $(get BM_WatchdogTick/0.calls) == 2 ]] && echo yes || echo "**no**") |
| 3 | Watchdog tick, Running (native) | $(ns "$r"), $(get BM_WatchdogTick/1.calls) window calls | 4 calls, see note 3 | | exactly the required calls | $( [[ $(get BM_WatchdogTick/1.calls) == 4 ]] && echo yes || echo "**no**") |
| 3 | Watchdog tick, Closing (native) | $(ns "$c"), $(get BM_WatchdogTick/2.calls) window calls | 1 call: FindWindowA | | exactly the required calls | $( [[ $(get BM_WatchdogTick/2.calls) == 1 ]] && echo yes || echo "**no**") |
| 3 | Idle cost, an hour of Searching at 20 Hz (native) | ${idle_native} CPU ms/h | | | | |
EOF2

if [[ -s $wine ]]; then
  ws="$(get wine.searching.wall_ns)" wsf="$(get wine.searching_floor.wall_ns)"
  cat <<EOF2
| 3 | Watchdog tick, Searching (Wine) | $(ns "$ws") wall, $(ns "$(get wine.searching.cpu_ns)") thread CPU | $(ns "$wsf") the two FindWindowA alone | $(ratio "$ws" "$wsf") | | |
| 3 | Idle cost, an hour of Searching at 20 Hz (Wine) | $(calc %.0f "$ws * 72000 / 1e6") ms/h wall, $(calc %.0f "$(get wine.searching.cpu_ns) * 72000 / 1e6") ms/h thread CPU | $(calc %.0f "$wsf * 72000 / 1e6") ms/h | | | |
EOF2
fi
cat <<EOF2
| 4 | UI action \`PerformEarthAction(1)\` with its log line (native) | $(ns "$ui"), $(get BM_UiAction.calls) window calls | $(ns "$ui_floor") without the log file's open, write and close | $(ratio "$ui" "$ui_floor") | | |
EOF2
if [[ -s $wine ]]; then
  cat <<EOF2
| 5 | \`ProcessCommand("ge_settilt;30")\`, Invoke (Wine) | $(ns "$(get wine.pc_invoke.wall_ns)") | $(ns "$(get wine.pc_direct.wall_ns)") direct C++ call | $(ratio "$(get wine.pc_invoke.wall_ns)" "$(get wine.pc_direct.wall_ns)") | | |
| 5 | the same, GetIDsOfNames + Invoke (Wine) | $(ns "$(get wine.pc_late.wall_ns)") | $(ns "$(get wine.pc_direct_again.wall_ns)") | $(ratio "$(get wine.pc_late.wall_ns)" "$(get wine.pc_direct_again.wall_ns)") | | |
| 5 | \`ReturnLabel("ge_tilt")\`, Invoke (Wine) | $(ns "$(get wine.rl_invoke.wall_ns)") | $(ns "$(get wine.rl_direct.wall_ns)") direct C++ call | $(ratio "$(get wine.rl_invoke.wall_ns)" "$(get wine.rl_direct.wall_ns)") | | |
| 5 | the same, GetIDsOfNames + Invoke (Wine) | $(ns "$(get wine.rl_late.wall_ns)") | $(ns "$(get wine.rl_direct_again.wall_ns)") | $(ratio "$(get wine.rl_late.wall_ns)" "$(get wine.rl_direct_again.wall_ns)") | | |
EOF2
else
  echo "| 5 | Automation calls under Wine | not run (no Wine build) | | | | |"
fi
cat <<EOF2
| 6 | Instructions per GPS refresh (callgrind, this Release build) | $(get icount.gps) | | | CI: ≤ +10 % over bench/icount_baseline.txt | |
| 6 | Instructions per Running watchdog tick (callgrind, this Release build) | $(get icount.running) | | | CI: ≤ +10 % over bench/icount_baseline.txt | |
EOF2

sim_allocs=5
own_allocs="$(calc %.0f "$extra_allocs - $sim_allocs")"
cat <<EOF2

## Notes

1. **GPS refresh.** The target is on CPU time: both sides make the same
   \`ReplaceFile\` of the same bytes (the shipped GPS template, filled), so the
   ratio is what filling and reading the fix add. The wall figures are mostly
   the flush of the new file to the disk, whose time varies by a factor from one
   moment to the next with the machine's other I/O, so their ratio is shown but
   not judged. $extra_allocs operator new calls per write
   beyond those of the floor (which writes the same bytes to the same path through
   the same \`Files::replace\`). $sim_allocs of them are the simulated desktop's
   own: its call records (four \`NumberText\` of the locale, one
   \`ExtensionFolder\`) are built even while recording is off, and do not exist on
   Windows. The remaining $own_allocs are Kestavo's: the output buffer (one,
   reserved at its exact size: the filled text and its CR LF), the extension
   folder's text that \`Files::extension_folder()\` returns, and the file's path
   (the text of "[GPSPATH]" is a view into it). The target, nothing beyond the
   output buffer, is missed by the last two: keeping the folder and the path from
   one write to the next needs a place in the shared record or the timer form
   (core/), outside this change. Their cost is inside the CPU ratio above.
2. **Template filling.** \`FillPlaceholders\` (src/kml/template.cpp) fills every
   placeholder in two passes over the template, whatever their number: one that
   sizes the result and checks that filling all at once is the same as filling in
   turn, one that writes it. It falls back to a pass per placeholder only where
   the order matters: a replacement holding a "[" (an extension folder named
   "C:\\[x]"), or a placeholder after a "[" that is not closed before it
   ("[[TITLE]LAT]"). The former fill made ten passes and ten copies.
3. **Watchdog ticks.** Searching: FindWindowA for "Google Earth Plus" and for
   "Google Earth" (the central widget is looked for only under a window found).
   Running: FindWindowA for the "Google Search Error" dialog, for a window titled
   "Google Earth" above the embedded one (a dialog), for "Warning", and
   GetWindowRect of the picture box, to follow its size. Closing: one FindWindowA
   for any "QWidget" window. These are the calls the behaviour needs; natively a
   tick costs the core's own work over the simulated window manager. Under Wine
   every FindWindowA is a round trip to the wineserver, which is nearly all of
   the tick: the idle cost there is the floor's, within the ratio shown.
4. **UI action.** \`PerformEarthAction(1)\` makes 16 lookups and one click
   (18 window calls) and writes one log line. Without the log file's open, write
   and close (a \`Files\` that drops the line; the line's text is still made)
   it costs the figure in the Floor column: the log entry is most of the action.
5. **Automation.** \`ProcessCommand\` writes a "PC: " line to the log on every
   call, in both ways of calling; the file's open, append and close dominate, so
   the Invoke and the direct call cost about the same (alternating blocks of
   calls, so that the log file's growth falls on both). \`ReturnLabel\` shows
   what binding costs: BSTR to ANSI and back, the VARIANT result, and with late
   binding GetIDsOfNames on every call.
6. **Instruction counts.** \`bench/icount_check.sh\` runs \`kestavo_icount\` under
   callgrind, collecting only 200 repeated steps after 8 unmeasured ones, with
   an empty environment; the counts are the same on every run of the same
   binary. \`./kestavo test\` runs it on the native preset's Debug build
   (CTest \`instruction_counts\`) against \`bench/icount_baseline.txt\` and fails
   past +10 %. After a deliberate change, record a new baseline with
   \`bench/icount_check.sh BUILD/native/bench/kestavo_icount data
   bench/icount_baseline.txt --update\`. The figures in the table are those of
   this Release build.
EOF2
