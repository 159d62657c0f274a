#!/usr/bin/env bash
# Makes the performance table of ./kestavo bench from its sources:
#   report.sh BENCH_CSV ICOUNTS WINE_LINES MACHINE JUDGED_LINES VERDICTS
# BENCH_CSV: kestavo_bench --benchmark_format=csv; ICOUNTS: "gps N", "gps.own N",
# "running N" and "running.own N" lines (icount_check.sh --print); WINE_LINES: kestavo_wine_timing's "name value"
# lines (empty when Wine was not run); MACHINE: one line about the machine;
# JUDGED_LINES: kestavo_judged's "name value" lines. Writes Markdown to standard
# output, and the judged rows' verdicts to VERDICTS, a line each: "met", "missed"
# or "unclear", a tab, the row.
set -euo pipefail

csv="$1" icounts="$2" wine="$3" machine="$4" judged="$5" verdicts="$6"
: >"$verdicts"
declare -A V

# name.cpu_ns, name.real_ns and the counters (allocs, allocs_core, allocs_platform,
# calls) from Google Benchmark's CSV.
while read -r key value; do V[$key]="$value"; done < <(awk -F, '
  NR == 1 { for (i = 1; i <= NF; i++) { h = $i; gsub(/"/, "", h); col[h] = i }; next }
  {
    name = $1; gsub(/"/, "", name)
    unit = $col["time_unit"]; f = unit == "us" ? 1e3 : unit == "ms" ? 1e6 : unit == "s" ? 1e9 : 1
    print name ".cpu_ns", $col["cpu_time"] * f
    print name ".real_ns", $col["real_time"] * f
    n = split("allocs allocs_core allocs_platform calls", counters, " ")
    for (k = 1; k <= n; k++) {
      c = counters[k]
      if (c in col && $col[c] != "") print name "." c, $col[c]
    }
  }' "$csv")
while read -r key value; do V[icount.$key]="$value"; done <"$icounts"
for lines in "$wine" "$judged"; do
  if [[ -s $lines ]]; then
    while read -r key value; do V[$key]="$value"; done <"$lines"
  fi
done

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

# A judged row's figures, subject and floor timed in alternating blocks
# (bench/blocks.h): ROW.subject_ns, ROW.floor_ns, and the median of the blocks'
# ratios with its spread.
blocks_ratio() {  # "1.23× (1.20–1.31)"
  calc "%.2f× (%.2f–%.2f)" "$(get "$1.ratio"), $(get "$1.ratio_min"), $(get "$1.ratio_max")"
}
# verdict ROW TARGET: met when the whole spread is within the target, missed when all
# of it is beyond, unclear when it straddles; written to VERDICTS and printed.
verdict() {
  local v
  v="$(awk -v lo="$(get "$1.ratio_min")" -v hi="$(get "$1.ratio_max")" -v t="$2" \
    'BEGIN { print (hi <= t ? "met" : lo > t ? "missed" : "unclear") }')"
  printf '%s\t%s: %s, target ≤ %s×\n' "$v" "$1" "$(blocks_ratio "$1")" "$2" >>"$verdicts"
  [[ $v == missed ]] && echo "**missed**" || echo "$v"
}
# judged_row ROW WHAT FLOOR TARGET: a table row; TARGET "" shows the ratio unjudged.
judged_row() {
  local row="$1" what="$2" floor="$3" target="$4" met=""
  [[ -n $target ]] && met="$(verdict "$row" "$target")"
  printf '| 1 | %s | %s | %s%s | %s | %s | %s |\n' "$what" "$(ns "$(get "$row.subject_ns")")" \
    "$(ns "$(get "$row.floor_ns")")" "${floor:+ $floor}" "$(blocks_ratio "$row")" \
    "${target:+≤ ${target}×}" "$met" | sed 's/|  |/| |/g; s/|  |/| |/g'
}
# count N: an average count per refresh, whole where it is whole; never rounded, so
# that one allocation every few refreshes still shows (and is judged).
count() { awk -v n="$1" 'BEGIN { if (n == int(n)) printf "%d", n; else printf "%.2f", n }'; }
allocs_core="$(get native.gps.allocs_core)"
allocs_sim="$(count "$(get native.gps.allocs_platform)")"
f1="$(get BM_Fill/1024.cpu_ns)" f10="$(get BM_Fill/10240.cpu_ns)" f100="$(get BM_Fill/102400.cpu_ns)"
t1="$(get BM_FillInTurn/1024.cpu_ns)" t100="$(get BM_FillInTurn/102400.cpu_ns)"
s="$(get BM_WatchdogTick/0.cpu_ns)" r="$(get BM_WatchdogTick/1.cpu_ns)" c="$(get BM_WatchdogTick/2.cpu_ns)"
idle_native="$(calc %.1f "$s * 20 * 3600 / 1e6")"
ui="$(get BM_UiAction.cpu_ns)" ui_floor="$(get BM_UiActionFloor.cpu_ns)"

cat <<EOF2
# Performance

Made by \`./kestavo bench\` on $(date -u +%Y-%m-%d) ($machine). Every figure is
measured by that run, and every ratio compares two figures of the same run. Native
figures are the core on the simulated desktop (Release build; Google Benchmark, CPU
time, but for the GPS refresh); Wine figures are the x86 build on the real Windows
platform under Wine (wall time, which includes the wineserver's share, and the
thread's CPU time). The GPS refresh's rows time the refresh and its floor in
alternating blocks in one process: the ratio is the median of the blocks' ratios,
with their spread (min–max) in brackets, and a judged row is "met", "missed" or
"unclear" (see note 1); only "missed" fails \`./kestavo bench\`.

| # | What | Measured | Floor | Ratio | Target | Met |
|---|------|----------|-------|-------|--------|-----|
EOF2
bare="bare open, write, close and rename of the same bytes to the same file"
if [[ -n $(get native.tmpfs.gps.cpu.ratio) ]]; then
  judged_row native.tmpfs.gps.cpu \
    "GPS refresh, \`WriteGpsKml(\"GPS\")\`, CPU, on $(get native.tmpfs.fs) (native)" "$bare" 1.5
  judged_row native.tmpfs.gps.wall "the same, wall, on $(get native.tmpfs.fs) (native)" "" ""
  judged_row native.tmpfs.sim_replace.cpu "of it, the simulated desktop's \`Files::replace\` of the same \
bytes alone, CPU, on $(get native.tmpfs.fs) (native)" "the same $bare" ""
else
  echo "| 1 | GPS refresh on tmpfs (native) | not run (no /dev/shm) | | | ≤ 1.5× | |"
fi
judged_row native.disk.gps.cpu \
  "GPS refresh, CPU, on the disk ($(get native.disk.fs), the build tree) (native)" "the same $bare" ""
judged_row native.disk.gps.wall "the same, wall, on the disk (native)" "" ""
# allocations_row NAME WHAT MEASURED TARGET COUNT: a judged count, met when it is 0.
allocations_row() {
  local v
  v="$(awk -v n="$5" 'BEGIN { print (n <= 0 ? "met" : "missed") }')"
  printf '%s\t%s: %s per refresh, target 0\n' "$v" "$1" "$(count "$5")" >>"$verdicts"
  printf '| 1 | %s | %s | | | %s | %s |\n' "$2" "$3" "$4" \
    "$( [[ $v == met ]] && echo met || echo "**missed**")"
}
allocations_row native.gps.allocs_core "Allocations per GPS refresh (native), by who makes them" \
  "$(count "$allocs_core") Kestavo's core, $allocs_sim the simulated desktop's" "the core: 0" \
  "$allocs_core"

if [[ -s $wine ]]; then
  w_core="$(get wine.gps.allocs_core)" w_platform="$(get wine.gps.allocs_platform)"
  w_bare="bare CreateFileA, WriteFile, CloseHandle, MoveFileExA of the same bytes to the same file"
  judged_row wine.gps.wall "GPS refresh on Win32, \`TimerGPS_Timer\` with the fix read through \
automation, wall (Wine)" "$w_bare" 1.2
  judged_row wine.gps.whole "the same, CPU of the thread and the wineserver (Wine)" \
    "the same $w_bare" 1.2
  judged_row wine.gps.cpu "the same, thread CPU alone (Wine)" "" ""
  allocations_row wine.gps.allocs \
    "Allocations per GPS refresh on Win32 (Wine), by who makes them, after the first" \
    "$(count "$w_core") Kestavo's core, $(count "$w_platform") the Windows side's" 0 \
    "$(calc %s "$w_core + $w_platform")"
  cat <<EOF2
| 1 | A flush to the disk, per write: the bare replace with FlushFileBuffers and MOVEFILE_WRITE_THROUGH (Wine) | $(ns "$(get wine.flush.wall_ns)") wall, $(ns "$(get wine.flush.cpu_ns)") thread CPU | $(ns "$(get wine.no_flush.wall_ns)") wall, $(ns "$(get wine.no_flush.cpu_ns)") thread CPU without them | $(ratio "$(get wine.flush.wall_ns)" "$(get wine.no_flush.wall_ns)") wall | | |
EOF2
else
  echo "| 1 | GPS refresh on Win32 under Wine | not run (no Wine build) | | | ≤ 1.2× | |"
fi
cat <<EOF2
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
| 4 | UI action \`PerformEarthAction(1)\` with its log line (native) | $(ns "$ui"), $(get BM_UiAction.calls) window calls | $(ns "$ui_floor") the same $(get BM_UiActionFloor.calls) window calls and a bare append of the same line | $(ratio "$ui" "$ui_floor") | | |
EOF2
if [[ -s $wine ]]; then
  cat <<EOF2
| 4 | the same on Win32, wall (Wine) | $(ns "$(get wine.ui.wall_ns)"), $(get wine.ui.calls) window calls | $(ns "$(get wine.ui_floor.wall_ns)") the same calls straight to user32 and the same line appended with CreateFileA, SetFilePointerEx, WriteFile, CloseHandle | $(ratio "$(get wine.ui.wall_ns)" "$(get wine.ui_floor.wall_ns)") | | |
| 4 | the same, thread CPU (Wine) | $(ns "$(get wine.ui.cpu_ns)") | $(ns "$(get wine.ui_floor.cpu_ns)") | $(ratio "$(get wine.ui.cpu_ns)" "$(get wine.ui_floor.cpu_ns)") | | |
| 5 | \`ProcessCommand("ge_settilt;30")\`, Invoke (Wine) | $(ns "$(get wine.pc_invoke.wall_ns)") | $(ns "$(get wine.pc_direct.wall_ns)") direct C++ call | $(ratio "$(get wine.pc_invoke.wall_ns)" "$(get wine.pc_direct.wall_ns)") | | |
| 5 | the same, GetIDsOfNames + Invoke (Wine) | $(ns "$(get wine.pc_late.wall_ns)") | $(ns "$(get wine.pc_direct_again.wall_ns)") | $(ratio "$(get wine.pc_late.wall_ns)" "$(get wine.pc_direct_again.wall_ns)") | | |
| 5 | \`ReturnLabel("ge_tilt")\`, Invoke (Wine) | $(ns "$(get wine.rl_invoke.wall_ns)") | $(ns "$(get wine.rl_direct.wall_ns)") direct C++ call | $(ratio "$(get wine.rl_invoke.wall_ns)" "$(get wine.rl_direct.wall_ns)") | | |
| 5 | the same, GetIDsOfNames + Invoke (Wine) | $(ns "$(get wine.rl_late.wall_ns)") | $(ns "$(get wine.rl_direct_again.wall_ns)") | $(ratio "$(get wine.rl_late.wall_ns)" "$(get wine.rl_direct_again.wall_ns)") | | |
EOF2
else
  echo "| 5 | Automation calls under Wine | not run (no Wine build) | | | | |"
fi
cat <<EOF2
| 6 | Instructions per GPS refresh (callgrind, this Release build) | $(get icount.gps), of them Kestavo's own $(get icount.gps.own) | | | CI: each ≤ +10 % over bench/icount_baseline.txt | |
| 6 | Instructions per Running watchdog tick (callgrind, this Release build) | $(get icount.running), of them Kestavo's own $(get icount.running.own) | | | CI: each ≤ +10 % over bench/icount_baseline.txt | |
EOF2

cat <<EOF2

## Notes

1. **GPS refresh.** Every floor does the same necessary work in the plainest way:
   the file replaced by a new one written beside it and renamed over it, with the
   bytes that the refresh wrote (the shipped GPS template, filled) and to the same
   path. No floor flushes, as the refresh does not: only "myplaces.kml" is flushed
   (docs/reliability.md).
   - *Blocks and verdicts.* The refresh and its floor run in the same process in 11
     blocks of about 0.8 s of wall time natively and 1.5 s under Wine
     (bench/blocks.h), each made of rounds of slices of about 2 ms in the order
     refresh, floor, floor, refresh, so that a noisy stretch of the shared machine
     falls on both sides and a drift within a round cancels. A block's ratio is the refresh's time over the floor's; the row
     gives the median of the blocks' ratios and their spread, min–max, and the figures
     in the Measured and Floor columns are the medians of the blocks' costs per
     run. A judged row is "met" when the whole spread is within its target,
     "missed" when all of it is beyond, and "unclear" when the spread straddles the
     target; only "missed" fails \`./kestavo bench\`. A row without a target is
     shown, not judged.
   - *Native*: the floor is open, write, close and rename of the POSIX library. It
     leaves out what the refresh adds on top: reading the fix, filling the template,
     and the simulated desktop's \`Files::replace\` (its Windows path mapped, its
     attributes checked, its call record), whose cost alone against the same floor
     is a row of its own. Both run on tmpfs (\`/dev/shm\`), where the file system
     costs least and Kestavo's own work shows, which is judged; and on the disk, a
     folder in the bench's build tree, where the kernel's time for the file system
     dilutes the ratio and varies with the other programs' I/O, which is shown.
     CPU is the thread's (user and kernel) from \`CLOCK_THREAD_CPUTIME_ID\`.
   - *Win32 under Wine*: the refresh is the GPS timer's tick on the real Windows
     platform: \`valid\`, \`Lat\`, \`Lon\`, \`Alt\`, \`speed\`, \`Hdg\` and \`Sats\` read
     by name through IDispatch from a stand-in GPS object (each name is looked up
     with GetIDsOfNames once while the object lives; then a read is one Invoke),
     the numbers made text by VarBstrFromR8 into buffers that the GPS writer keeps,
     the template filled, and Kestavo's replace: GetFileAttributesA, then
     CreateFileA, WriteFile, CloseHandle and MoveFileExA (only a refused move opens
     the old file, to tell how it is held open). The floor is
     CreateFileA, WriteFile, CloseHandle and MoveFileExA of the same bytes; it leaves
     out the automation reads, the number texts, the filling and
     GetFileAttributesA. Under Wine the file calls (open, rename, attributes) run
     in the wineserver process, so the thread's CPU time is only the client's share
     of both sides: the judged CPU row adds the wineserver's CPU time to the
     thread's, both read from \`/proc\` (schedstat, in nanoseconds) before and after
     every slice of either side. The wineserver also serves the prefix's other
     processes; their share falls on both sides alike.
   - *Allocations* are operator new calls per refresh in steady state, after the
     first refresh has sized the buffers, split by a counting hook that knows
     whether a call of the core into the platform is running (bench/boundary.h:
     every call of the core into the files, the locale, the windows, the clock and
     the GPS object crosses it). The GPS writer keeps the file's path, the text of
     "[GPSPATH]" with the folder it was made of (made again if that text ever
     differs), the fix's number texts and the output buffer between writes; the
     locale writes a number's text into the writer's buffer; the Windows side makes
     the folder's text once (the module's path as the loader recorded it) and the
     replace keeps its temporary path in a buffer of its own; the automation keeps
     each object's DISPIDs. The BSTRs of VarBstrFromR8 and of the automation calls
     come from the system's allocator and are not counted. Natively the simulated
     desktop's allocations are the simulation's (its call record and path mapping).
   - *The flush* row is what forcing each GPS write to the disk would cost: the
     bare replace with FlushFileBuffers and MOVEFILE_WRITE_THROUGH against the same
     without them, in the same run (Wine makes the flush an fsync of this machine's
     disk). It varies widely from run to run on a shared machine, and a virtual
     disk's flush says little about a car PC's SSD or flash card, where each forced
     write also wears the medium.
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
   (18 window calls) and appends one log line. The floor makes the same 18 calls
   with the same arguments and appends the same line to the same file the way the
   log does (opened, made if missing, written at its end, closed); it leaves out the
   making of the line's text, the walk of the lookup paths and the action's
   bookkeeping (its "no answer" guard). Natively the calls go straight to the
   simulated window manager, as Linux has no other one, so that floor holds the
   simulation's share on both sides, and the line is appended with open, write and
   close. Under Wine they are the bare user32 calls (FindWindowExA,
   SendMessageTimeoutA) against "QWidget" windows that the timing program made in
   the shape of Google Earth's widget tree, and the line is appended with
   CreateFileA, SetFilePointerEx, WriteFile and CloseHandle.
5. **Automation.** \`ProcessCommand\` writes a "PC: " line to the log on every
   call, in both ways of calling; the file's open, append and close dominate, so
   the Invoke and the direct call cost about the same (alternating blocks of
   calls, so that the log file's growth falls on both). \`ReturnLabel\` shows
   what binding costs: BSTR to ANSI and back, the VARIANT result, and with late
   binding GetIDsOfNames on every call.
6. **Instruction counts.** \`bench/icount_check.sh\` runs \`kestavo_icount\` under
   callgrind, collecting only 200 repeated steps after 8 unmeasured ones, with
   an empty environment; the counts are the same on every run of the same
   binary. Each step is counted twice: whole, and Kestavo's own code alone, with
   collection switched off on the way into every call of the core into the
   simulated desktop and the GPS object and on again on the way out
   (bench/boundary.h). The own count is the gate that matters: Kestavo's work
   cannot hide behind the simulation's. \`./kestavo test\` runs it on a Release
   build: the native test tree builds \`kestavo_icount\` again in the Release tree
   of the preset \`bench-native\`, \`BUILD/bench-native\`, with the same compiler (CTest
   \`instruction_counts_release_build\`, a few seconds), and \`instruction_counts\`
   compares its counts with \`bench/icount_baseline.txt\` and fails past +10 % on
   any count; the baseline names the compiler and build type it was made with, and
   a build of another one is reported, not judged (the test shows as skipped), so
   a compiler update alone fails nothing. After a deliberate change, record a new
   baseline with \`bench/icount_check.sh
   BUILD/bench-native/bench/kestavo_icount data bench/icount_baseline.txt
   --update\`. The figures in the table are those of this Release build.
EOF2
