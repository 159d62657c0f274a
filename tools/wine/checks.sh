# Sourced by the Wine tests that count checks (the setup program's, kestavo-check's and
# the quitting Google Earths'). Needs $src (the source tree) and $out (the run's own
# folder, emptied here); brings the stand-ins' helpers (standins.sh) and:
#   ok <what>, fail <what>          a check passed or failed (fails counts the failed)
#   check <what> <file> <regex>     passed when an extended regex matches a line of file
#   phase <name>                    a heading in the output, with the seconds so far
#   finish                          ends the run: 0 when no check failed, else 1. A
#                                   passing run leaves its outputs but not its prefix
#                                   (over a gigabyte); a failing one keeps it for a look.
#   clsid, libid                    Kestavo's class and type library, read from the
#                                   IDL that the DLL is built from
rm -rf "$out" && mkdir -p "$out"
# shellcheck source=standins.sh
source "$src/tools/wine/standins.sh"
fails=0
# The registry form of the uuid() that stands before kestavo.idl's "<kind> <name>",
# as the build reads it there (src/com/CMakeLists.txt).
guid_of() {
  awk -v kind="$1" 'match($0, /uuid\([0-9A-Fa-f-]+\)/) { id = substr($0, RSTART + 5, RLENGTH - 6) }
    $1 == kind { print "{" toupper(id) "}"; exit }' "$src/src/com/kestavo.idl"
}
clsid="$(guid_of coclass)" libid="$(guid_of library)"
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
phase() { echo "-- $1 (at ${SECONDS} s)"; }
check() {
  if grep -Eq -- "$3" "$2"; then ok "$1"; else fail "$1 (no /$3/ in ${2##*/})"; fi
}
finish() {
  standins_stop
  echo "$fails failed checks"
  if [[ $fails -eq 0 ]]; then
    rm -rf "$KESTAVO_WINEPREFIX"
    exit 0
  fi
  exit 1
}
