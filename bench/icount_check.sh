#!/usr/bin/env bash
# Counts the instructions of a GPS refresh and of a Running watchdog tick with
# callgrind and compares them with the committed baseline; fails when one grew by
# more than 10 %. A count that fell by more than 10 % is reported, not failed: record
# the new baseline with --update.
#
#   icount_check.sh PROGRAM DATA_DIR BASELINE [--update]
set -euo pipefail

program="$1" data="$2" baseline="$3" update="${4:-}"
ITERATIONS=200
work="$(mktemp -d)"
trap 'rm -rf -- "$work"' EXIT

count() {
  local out="$work/$1.out"
  # A fixed environment: the counts depend on nothing but the binary and its inputs.
  env -i PATH=/usr/bin:/bin valgrind --tool=callgrind --collect-atstart=no \
    --callgrind-out-file="$out" -q "$program" "$1" "$ITERATIONS" "$data" >&2
  awk '/^totals:/ { print int($2 / '"$ITERATIONS"') }' "$out"
}

declare -A measured
for what in gps running; do measured[$what]="$(count "$what")"; done

if [[ $update == --print ]]; then
  for what in gps running; do echo "$what ${measured[$what]}"; done
  exit 0
fi
if [[ $update == --update ]]; then
  {
    echo "# Instructions per step (callgrind, Debug build of the native preset)."
    echo "# Made by bench/icount_check.sh --update; ./kestavo test fails past +10 %."
    for what in gps running; do echo "$what ${measured[$what]}"; done
  } >"$baseline"
  cat "$baseline"
  exit 0
fi

failed=0
for what in gps running; do
  base="$(awk -v k="$what" '$1 == k { print $2 }' "$baseline")"
  [[ -n $base ]] || { echo "no baseline for $what in $baseline" >&2; exit 1; }
  now="${measured[$what]}"
  pct="$(awk -v a="$now" -v b="$base" 'BEGIN { printf "%+.1f", (a - b) * 100 / b }')"
  echo "$what: $now instructions per step (baseline $base, $pct %)"
  if awk -v a="$now" -v b="$base" 'BEGIN { exit !(a > b * 1.10) }'; then
    echo "  FAILED: more than 10 % over the baseline" >&2
    failed=1
  elif awk -v a="$now" -v b="$base" 'BEGIN { exit !(a < b * 0.90) }'; then
    echo "  fell by more than 10 %: record it with $0 $program $data $baseline --update"
  fi
done
exit "$failed"
