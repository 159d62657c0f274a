#!/usr/bin/env bash
# The ./kestavo driver as a user meets it, in build and cache folders of its own.
# Usage: driver_test.sh SOURCE_DIR BUILD_DIR (a build tree with kestavo-sim in it)
set -u
src="$1" tree="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
passed=0 failed=0
ok() { passed=$((passed + 1)); }
bad() { failed=$((failed + 1)); printf 'FAILED %s\n' "$*"; }

# driver ENV... -- ARGS: runs ./kestavo with a build root and a cache of the test's
# own and no apt-get; output in $out, exit code in $rc.
driver() {
  local envs=()
  while [[ $1 != -- ]]; do envs+=("$1"); shift; done
  shift
  out="$(env -u KESTAVO_WINEPREFIX -u KESTAVO_DEMO_SPEEDUP KESTAVO_NO_INSTALL=1 \
    KESTAVO_BUILD_ROOT="$root" XDG_CACHE_HOME="$work/cache" "${envs[@]}" "$src/kestavo" "$@" 2>&1)"
  rc=$?
}

# --- clean: the build folder and the default prefix go, nothing else ---
fill() {
  rm -rf "$root" "$work/cache"
  local d
  for d in native asan windows-x86 windows-x64 demo-build demo demo-windows/prefix/drive_c \
    fuzz fuzz-runs/nmea bench-native bench-windows-x86 bench-results mine; do
    mkdir -p "$root/$d"
  done
  touch "$root/demo-build.build.log" "$root/fuzz.build.log" "$root/notes.txt"
  mkdir -p "$work/cache/kestavo/wine-prefix/drive_c" "$work/userprefix"
  touch "$work/cache/kestavo/wine-prefix.lock" "$work/cache/kestavo/wine-prefix.boot.log"
}
root="$work/build"
fill
mkdir -p "$work/beside" && touch "$work/cache/mine.txt"
driver -- clean
[[ $rc -eq 0 && ! -e $root && -d $work/beside && -f $work/cache/mine.txt ]] && ok ||
  bad "clean removed more or less than the build folder (exit $rc): $out"
[[ ! -e $work/cache/kestavo ]] && ok || bad "clean left the default Wine prefix: $(ls -A "$work/cache/kestavo")"
fill
driver KESTAVO_WINEPREFIX="$work/userprefix" -- clean
[[ -d $work/userprefix && $out == *"keeping the Wine prefix $work/userprefix"* ]] && ok ||
  bad "clean with KESTAVO_WINEPREFIX set: $out"
[[ -d $work/cache/kestavo/wine-prefix ]] && ok || bad "clean took the default prefix though the user named another"
fill
driver -- clean windows-x86
[[ ! -e $root/windows-x86 && -d $root/windows-x64 && -d $root/demo && -d $work/cache/kestavo/wine-prefix ]] &&
  ok || bad "clean windows-x86 removed more or less than its tree: $out"
# A build folder that is the home folder stays.
mkdir -p "$work/home/keep"
driver HOME="$work/home" KESTAVO_BUILD_ROOT="$work/home" -- clean
[[ $rc -ne 0 && $out == *"not removing $work/home"* && -d $work/home/keep ]] && ok ||
  bad "clean with the home folder as build folder: exit $rc: $out"
driver -- clean moon
[[ $rc -ne 0 && $out == *"unknown preset 'moon'"* && -d $root/native ]] && ok || bad "clean moon: $out"

# --- test: with the trees moved, an old build/<tier> beside the driver is refused ---
mkdir -p "$work/src/build/native" && cp "$src/kestavo" "$work/src/kestavo"
touch "$work/src/build/native/CTestTestfile.cmake"
out="$(env KESTAVO_NO_INSTALL=1 KESTAVO_BUILD_ROOT="$work/moved" "$work/src/kestavo" test native 2>&1)"
rc=$?
[[ $rc -ne 0 && $out == *"ctest --preset native would run its tests instead"* && ! -e $work/moved ]] &&
  ok || bad "test with moved trees and an old build/native: exit $rc: $out"

# --- demo: the arguments are checked before anything is built or replaced ---
rm -rf "$root" && mkdir -p "$root/demo" && echo last >"$root/demo/summary.txt"
while IFS='|' read -r name env args message; do
  read -ra argv <<<"$args"
  envs=(); [[ -n $env ]] && envs=("$env")
  driver "${envs[@]}" -- demo "${argv[@]}"
  if [[ $rc -eq 1 && $out == "./kestavo demo: $message" && $(cat "$root/demo/summary.txt") == last &&
    ! -e $root/demo-build ]]; then ok; else bad "demo $name: exit $rc, output: $out"; fi
done <<'TABLE'
negative||--speedup -3|--speedup needs a number 0 or more, not '-3' (./kestavo help)
word||--speedup fast|--speedup needs a number 0 or more, not 'fast' (./kestavo help)
missing||--speedup|--speedup needs a number 0 or more (./kestavo help)
empty||--speedup |--speedup needs a number 0 or more (./kestavo help)
environment|KESTAVO_DEMO_SPEEDUP=-1||--speedup needs a number 0 or more, not '-1' (./kestavo help)
unknown||--fast|unknown argument '--fast' (./kestavo help)
windows-paced||--windows --speedup 10|--speedup paces the simulated drive; --windows replays at the front end's own pace
TABLE

# A run that succeeds replaces the last results, and says where kestavo-sim is.
mkdir -p "$root" && ln -s "$tree" "$root/native"
driver -- demo --speedup 0
if [[ $rc -eq 0 && $(head -n 1 "$root/demo/summary.txt") == "drive          town-and-country" && ! -e $root/demo.old &&
  $out == *"kestavo-sim is $root/native/tools/sim/kestavo-sim"* ]]; then ok
else bad "demo --speedup 0: exit $rc, $(cat "$root/demo/summary.txt"), output: $out"; fi

# --- help: the default Wine prefix, and the one in use when the user set one ---
driver -- help
[[ $out == *"(default: $work/cache/kestavo/wine-prefix)"* ]] && ok || bad "help: $out"
driver KESTAVO_WINEPREFIX=/srv/mine -- help
[[ $out == *"(default: $work/cache/kestavo/wine-prefix; now: /srv/mine)"* ]] && ok || bad "help with a prefix: $out"

# --- the summary's account of skipped tests ---
cat >"$work/ctest.txt" <<'OUT'
100% tests passed, 0 tests failed out of 3

The following tests did not run:
	  2 - e2e_road_x64 (Skipped)
OUT
cat >"$work/LastTest.log" <<'LOG'
1/3 Test: kestavo_contract_tests
Command: "run" "kestavo_contract_tests.exe"
Output:
----------------------------------------------------------
[ RUN      ] FilesTest.ReadOnlyFilesRefuseWrites
files_test.cpp:85: Skipped
this desktop does not enforce read-only files (Wine run as root)

[  SKIPPED ] FilesTest.ReadOnlyFilesRefuseWrites (0 ms)
[ RUN      ] FilesTest.Other
[       OK ] FilesTest.Other (0 ms)
<end of output>
Test Passed.
2/3 Test: e2e_road_x64
Output:
----------------------------------------------------------
SKIP: no shared folder with NMEA recordings (KESTAVO_SHARED_DIR is empty)
<end of output>
Test Passed.
3/3 Test: plain
Output:
----------------------------------------------------------
SKIP is only a word here, the test passed
<end of output>
Test Passed.
LOG
got="$("$src/tools/skipped-tests" "$work/ctest.txt" "$work/LastTest.log")"
want="kestavo_contract_tests: FilesTest.ReadOnlyFilesRefuseWrites: this desktop does not enforce read-only files (Wine run as root)
e2e_road_x64: no shared folder with NMEA recordings (KESTAVO_SHARED_DIR is empty)"
[[ $got == "$want" ]] && ok || bad "skipped-tests gave:
$got"
printf '100%% tests passed\n' >"$work/none.txt"
[[ -z "$("$src/tools/skipped-tests" "$work/none.txt" /dev/null)" ]] && ok || bad "skipped-tests reported a skip of a clean run"

echo "$passed passed, $failed failed"
[[ $failed -eq 0 ]]
