#!/usr/bin/env bash
# Counts the instructions of a GPS refresh and of a Running watchdog tick with
# callgrind, each twice: the whole step ("gps", "running") and Kestavo's own code
# alone ("gps.own", "running.own": the step with its calls into the simulated
# desktop and the host's GPS object left out). Compares them with the committed
# baseline and fails when one grew by more than 10 %; the own counts are the gate
# that Kestavo's work cannot hide behind the simulation's. A count that fell by more
# than 10 % is reported, not failed: record the new baseline with --update.
#
# The counts depend on the compiler and the build type. PROGRAM.build (written by
# CMake beside the program) names them; a baseline measured with another compiler or
# build type is not judged (exit 77, a skipped test) but reported.
#
#   icount_check.sh PROGRAM DATA_DIR BASELINE [--update | --print]
set -euo pipefail

program="$1" data="$2" baseline="$3" mode="${4:-}"
ITERATIONS=200
KEYS=(gps gps.own running running.own)
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT

build="unknown build"
[[ -r $program.build ]] && build="$(head -n 1 -- "$program.build")"

count() {  # count STEP [own]
  local out="$work/$1${2:+.$2}.out"
  # A fixed environment: the counts depend on nothing but the binary and its inputs.
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out" -q "$program" "$1" "$ITERATIONS" "$data" ${2:+"$2"} >&2
  awk '/^totals:/ { print int($2 / '"$ITERATIONS"') }' "$out"
}

declare -A measured
for key in "${KEYS[@]}"; do
  if [[ $key == *.own ]]; then
    measured[$key]="$(count "${key%.own}" own)"
  else
    measured[$key]="$(count "$key")"
  fi
done

if [[ $mode == --print ]]; then
  for key in "${KEYS[@]}"; do echo "$key ${measured[$key]}"; done
  exit 0
fi
if [[ $mode == --update ]]; then
  {
    echo "# Instructions per step (callgrind): the whole step, and Kestavo's own code alone"
    echo "# (.own: without the calls into the simulated desktop and the GPS object)."
    echo "# Made by bench/icount_check.sh --update with $(valgrind --version); ./kestavo test"
    echo "# fails past +10 % on a build of the same compiler and build type:"
    echo "build $build"
    for key in "${KEYS[@]}"; do echo "$key ${measured[$key]}"; done
  } >"$baseline"
  cat "$baseline"
  exit 0
fi

base_build="$(awk '$1 == "build" { $1 = ""; sub(/^ /, ""); print; exit }' "$baseline")"
judged=1
if [[ $base_build != "$build" ]]; then
  echo "the baseline was measured with '$base_build', this is '$build': reported, not judged"
  judged=0
fi
failed=0
for key in "${KEYS[@]}"; do
  base="$(awk -v k="$key" '$1 == k { print $2 }' "$baseline")"
  [[ -n $base ]] || { echo "no baseline for $key in $baseline" >&2; exit 1; }
  now="${measured[$key]}"
  pct="$(awk -v a="$now" -v b="$base" 'BEGIN { printf "%+.1f", (a - b) * 100 / b }')"
  echo "$key: $now instructions per step (baseline $base, $pct %)"
  if awk -v a="$now" -v b="$base" 'BEGIN { exit !(a > b * 1.10) }'; then
    echo "  more than 10 % over the baseline" >&2
    failed=1
  elif awk -v a="$now" -v b="$base" 'BEGIN { exit !(a < b * 0.90) }'; then
    echo "  fell by more than 10 %: record it with $0 $program $data $baseline --update"
  fi
done
if [[ $judged == 0 ]]; then exit 77; fi
[[ $failed == 0 ]] || echo "FAILED: an instruction count grew by more than 10 %" >&2
exit "$failed"
