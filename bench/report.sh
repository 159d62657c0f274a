#!/usr/bin/env bash
# Makes the performance table of ./kestavo bench from its three sources:
#   report.sh BENCH_CSV ICOUNTS WINE_LINES MACHINE
# BENCH_CSV: kestavo_bench --benchmark_format=csv; ICOUNTS: "gps N", "gps.own N",
# "running N" and "running.own N" lines (icount_check.sh --print); WINE_LINES: kestavo_wine_timing's "name value"
# lines (empty when Wine was not run); MACHINE: one line about the machine.
# Writes Markdown to standard output.
set -euo pipefail

csv="$1" icounts="$2" wine="$3" machine="$4"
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
sim_replace="$(get BM_SimReplace.cpu_ns)"
allocs_core="$(calc %.0f "$(get BM_GpsRefresh.allocs_core)")"
allocs_sim="$(calc %.0f "$(get BM_GpsRefresh.allocs_platform)")"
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
| 1 | GPS refresh, \`WriteGpsKml("GPS")\`, CPU (native) | $(ns "$gps") | $(ns "$gps_floor") bare open, write, close and rename of the same bytes | ${gps_ratio}× | ≤ 1.5× | $(met "$gps_ratio" 1.5) |
| 1 | the same, wall (native) | $(ns "$gps_wall") | $(ns "$gps_floor_wall") | ${gps_wall_ratio}× | (see note 1) | |
| 1 | of it, the simulated desktop's \`Files::replace\` of the same bytes alone (native) | $(ns "$sim_replace") CPU | | $(ratio "$sim_replace" "$gps_floor") the bare floor | | |
| 1 | Allocations per GPS refresh (native), by who makes them | $allocs_core Kestavo's core, $allocs_sim the simulated desktop's | | | the core: 1 (the output buffer) | $( [[ $allocs_core -le 1 ]] && echo yes || echo "**no**") |
EOF2

if [[ -s $wine ]]; then
  wg="$(get wine.gps.wall_ns)" wgf="$(get wine.gps_floor.wall_ns)"
  wgc="$(get wine.gps.cpu_ns)" wgfc="$(get wine.gps_floor.cpu_ns)"
  wall_ratio="$(calc %.2f "$wg / $wgf")" cpu_ratio="$(calc %.2f "$wgc / $wgfc")"
  w_core="$(calc %.0f "$(get wine.gps.allocs_core)")" w_platform="$(calc %.0f "$(get wine.gps.allocs_platform)")"
  cat <<EOF2
| 1 | GPS refresh on Win32, \`TimerGPS_Timer\` with the fix read through automation, wall (Wine) | $(ns "$wg") | $(ns "$wgf") bare CreateFileA, WriteFile, CloseHandle, MoveFileExA of the same bytes | ${wall_ratio}× | ≤ 1.3× | $(met "$wall_ratio" 1.3) |
| 1 | the same, thread CPU (Wine) | $(ns "$wgc") | $(ns "$wgfc") | ${cpu_ratio}× | ≤ 1.3× | $(met "$cpu_ratio" 1.3) |
| 1 | Allocations per GPS refresh on Win32 (Wine), by who makes them | $w_core Kestavo's core, $w_platform the Windows side's (see note 1) | | | 1 (the output buffer) | $( [[ $((w_core + w_platform)) -le 1 ]] && echo yes || echo "**no**, see note 1") |
| 1 | A flush to the disk, per write: the bare replace with FlushFileBuffers and MOVEFILE_WRITE_THROUGH (Wine) | $(ns "$(get wine.flush.wall_ns)") wall, $(ns "$(get wine.flush.cpu_ns)") thread CPU | $(ns "$(get wine.no_flush.wall_ns)") wall, $(ns "$(get wine.no_flush.cpu_ns)") thread CPU without them | $(ratio "$(get wine.flush.wall_ns)" "$(get wine.no_flush.wall_ns)") wall | | |
EOF2
else
  echo "| 1 | GPS refresh on Win32 under Wine | not run (no Wine build) | | | ≤ 1.3× | |"
fi
cat <<EOF2
| 1 | \`kestavo-sim replay --drive town-and-country\`, side by side with the build before the path lookup changed (measured once on 2026-12-24, see note 1) | 0.22 s wall, 0.21 s CPU (medians of 7) | 0.40 s wall, 0.39 s CPU before | 1.8× wall and CPU | ≥ 2× | **no**: 1.8×, see note 1 |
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

1. **GPS refresh.** Every floor does the same necessary work in the plainest way,
   in the same run: the file replaced by a new one written beside it and renamed
   over it, with the bytes that the refresh wrote (the shipped GPS template, filled)
   and to the same path. No floor flushes, as the refresh does not: only
   "myplaces.kml" is flushed (docs/reliability.md).
   - *Native* (CPU, judged): the floor is open, write, close and rename of the POSIX
     library. It leaves out what the refresh adds on top: reading the fix, filling
     the template, and the simulated desktop's \`Files::replace\` (its Windows path
     mapped, its attributes checked, its call record), whose cost alone is the third
     row. The wall figures are mostly this machine's file system, whose time varies by
     a factor with the other builds' I/O, so their ratio is shown, not judged.
   - *Win32 under Wine* (wall and thread CPU, both judged): the refresh is the GPS
     timer's tick on the real Windows platform: \`valid\`, \`Lat\`, \`Lon\`, \`Alt\`,
     \`speed\`, \`Hdg\` and \`Sats\` read by name through IDispatch from a stand-in
     GPS object, the numbers made text by VarBstrFromR8, the template filled, and
     Kestavo's replace (GetFileAttributesA and a probe open of the old file, to tell
     a locked or read-only file apart, then CreateFileA, WriteFile, CloseHandle and
     MoveFileExA). The floor is CreateFileA, WriteFile, CloseHandle and MoveFileExA
     of the same bytes; it leaves out the automation reads, the number texts, the
     filling and the probe. Thread CPU moves in steps of the system's clock tick, so
     it is the mean of many blocks.
   - *Allocations* are operator new calls per refresh in steady state, split by a
     counting hook that knows whether a call of the core into the platform is running
     (bench/boundary.h: every call of the core into the files, the locale, the
     windows, the clock and the GPS object crosses it). The core's one is the output
     buffer. The folder's text and the file's path are kept between writes: the
     Windows side makes the folder's text once (the module's path as the loader
     recorded it, which does not change while the module is loaded), the GPS writer
     rebuilds the path in a buffer of the timer form's and keeps the KML text of
     "[GPSPATH]" with the folder it was made of (made again if that text ever
     differs), the replace keeps its temporary path in a buffer of its own, and a
     number's text that needs no XML escaping is taken over as it is. On Win32 the
     one allocation left below the core is the locale's number text of the latitude,
     16 characters (48.1373016666667): VarBstrFromR8's text made ANSI, too long for a
     string's own space, which the locale's interface returns as a new string;
     shorter numbers make none. Removing it would take a locale that writes into a
     buffer of the caller's. The BSTRs of VarBstrFromR8 come from the system's
     allocator and are not counted.
   - *The flush* row is what forcing each GPS write to the disk cost before: the
     bare replace with FlushFileBuffers and MOVEFILE_WRITE_THROUGH against the same
     without them, in the same run (Wine makes the flush an fsync of this machine's
     disk). Over six runs on this shared machine it added from 0.1× to 1.1× to a
     write's wall time: a virtual disk's flush says little about a car PC's SSD or
     flash card, where each forced write also wears the medium.
   - *kestavo-sim replay* of the built-in drive was timed once, seven runs each,
     alternating with the build from before the change (Release builds, a working
     folder on tmpfs, the machine shared with six other engineers' builds, load
     about 8 on 15 CPUs): 0.37–0.44 s wall and 0.35–0.42 s CPU before, 0.21–0.23 s
     wall and 0.21 s CPU after; an earlier set at a load of 37 gave the same 1.8×.
     The simulated desktop now finds a name given in its existing case with one
     stat of the whole path, where it listed every folder on the way (the drive's
     system calls went from 18,466 getdents64, 27,699 openat and 46,166 newfstatat
     to 53, 9,286 and 9,352), makes no key for its attribute table while the table
     is empty, and no longer prints call records while recording is off. Of the
     0.21 s left, 0.15 s is the kernel's: the 7,302 replaces themselves (open,
     write, close and rename of a new file, and the one stat that finds it) and
     Google Earth's reads of the file. That floor is why the 2× is missed. A cache
     of the lookups would save the stat, but it could go stale when the user or a
     test changes the working folder behind the simulation's back, which one stat
     cannot. On this machine's ext4 the replaces take 2.7–4.3 s of wall time under
     the other builds' load, before and after alike, so there the change does not
     show.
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
   cannot hide behind the simulation's. \`./kestavo test\` runs it on the native
   preset's Debug build (CTest \`instruction_counts\`) against
   \`bench/icount_baseline.txt\` and fails past +10 % on any count; the baseline
   names the compiler and build type it was made with, and a build of another one
   is reported, not judged (the test shows as skipped). After a deliberate change,
   record a new baseline with \`bench/icount_check.sh
   BUILD/native/bench/kestavo_icount data bench/icount_baseline.txt --update\`. The
   figures in the table are those of this Release build.
EOF2
