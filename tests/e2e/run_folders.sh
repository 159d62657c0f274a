#!/usr/bin/env bash
# Kestavo installed where users install it, in folders whose names go beyond ASCII,
# under Wine, in a prefix and a virtual X server of its own:
#   run_folders.sh <arch x86|x64> <host.exe> <earth.exe> <Kestavo.dll> <source dir>
#                  <shared dir or ""> <output dir>
# "Jürgen Zürich" lies within code page 1252 (Wine's ANSI code page here), "Łódź"
# beyond it, where Kestavo works through the folder's short name. For each, the
# stand-in front end starts Google Earth through Kestavo and closes it again; then
#   - the stand-in Google Earth opened NET.kml and followed its link to GPS.KML;
#   - NET.kml, GPS.kml, Mode.kml and the edited "myplaces.kml" pass xmllint, and the
#     OGC KML 2.2 schema (all four hold only what the schema knows);
#   - the user's bytes of "myplaces.kml" around the inserted entry are unchanged.
# Exit 77 means skipped.
set -uo pipefail

arch="$1" host_exe="$2" earth_exe="$3" dll="$4" src="$5" shared="$6" out="$7"

if [[ -z "${KESTAVO_FOLDERS_INNER:-}" ]]; then
  KESTAVO_FOLDERS_INNER=1 timeout 280 "$src/tools/wine/xvfb" "$0" "$@"
  exit $?
fi

if [[ -z "$shared" || ! -d "$shared/data/kml-schema" || ! -d "$shared/data/nmea" ]]; then
  echo "SKIP: no shared folder with the KML schema and NMEA recordings"
  exit 77
fi
if ! command -v xmllint >/dev/null; then
  echo "SKIP: no xmllint (apt-get install libxml2-utils)"
  exit 77
fi

rm -rf "$out" && mkdir -p "$out"
# shellcheck source=../../tools/wine/standins.sh
source "$src/tools/wine/standins.sh"
fails=0
ok() { echo "ok   $*"; }
fail() { echo "FAIL $*"; fails=$((fails + 1)); }
check() {  # check <what> <file> <extended regex>
  if LC_ALL=C grep -aEq -- "$3" "$2" 2>/dev/null; then ok "$1"; else fail "$1 (no /$3/ in ${2##*/})"; fi
}
schema="$shared/data/kml-schema/ogckml22.xsd"
valid() {  # valid <what> <file>: well-formed and valid against the schema
  if xmllint --nonet --noout "$2" >"$out/xmllint.txt" 2>&1 &&
     xmllint --nonet --noout --schema "$schema" "$2" >>"$out/xmllint.txt" 2>&1; then
    ok "$1 passes xmllint and the schema"
  else
    fail "$1: $(head -c 600 "$out/xmllint.txt")"
  fi
}

standins_prepare "$earth_exe" || { fail "register earth"; standins_stop; exit 1; }
nmea="$shared/data/nmea/bundg_zeus_9.log"
places="$out/kml/myplaces.kml"
# The user's places: UTF-8 with letters beyond ASCII on both sides of the point where
# the entry goes (after "<open>1</open>" and its CR).
head_part=$'<?xml version="1.0" encoding="UTF-8"?>\r\n<kml xmlns="http://www.opengis.net/kml/2.2">\r\n<Document>\r\n<name>Meine Orte in Z\xc3\xbcrich</name>\r\n<open>1</open>\r'
tail_part=$'\n<Placemark><name>\xc5\x81\xc3\xb3d\xc5\xba, ul. Piotrkowska</name><Point><coordinates>19.457,51.759,0</coordinates></Point></Placemark>\r\n</Document>\r\n</kml>\r\n'

regsvr32='regsvr32'
[[ $arch == x86 ]] && regsvr32='C:\windows\syswow64\regsvr32.exe'

for name in "Jürgen Zürich" "Łódź"; do
  tag=$(printf '%s' "$name" | tr -c 'A-Za-z' '_')
  folder="$out/Users/$name/Kestavo"
  mkdir -p "$folder"
  cp "$dll" "$src"/data/*.ini "$folder/"
  printf '%s%s' "$head_part" "$tail_part" >"$places"
  "$run" "$regsvr32" /s "$(winpath "$folder/${dll##*/}")" || { fail "$name: regsvr32"; continue; }
  journal="$out/$tag.journal"
  transcript="$out/$tag.transcript"
  printf '%s\n' "ge_start;45;120" "@until-indicator ge_running True 30000" "@wait 2000" \
    "ge_close" "@wait 1500" "@release" >"$out/$tag.script"
  rm -f "$KESTAVO_WINEPREFIX/drive_c/kestavo.txt"
  KESTAVO_EARTH_JOURNAL="$(winpath "$journal")" KESTAVO_EARTH_OPTIONS="--max-life 60000" \
    "$run" "$host_exe" --script "$(winpath "$out/$tag.script")" \
    --transcript "$(winpath "$transcript")" --nmea "$(winpath "$nmea")" --gps-interval 250
  rc=$?
  cp "$KESTAVO_WINEPREFIX/drive_c/kestavo.txt" "$out/$tag.log" 2>/dev/null || : >"$out/$tag.log"
  echo "--- $name: front end exit code $rc; transcript, journal and log in $out"
  [[ $rc -eq 0 ]] || fail "$name: the front end reported failures"

  check "$name: Google Earth opened NET.kml" "$journal" 'event opened .*\\(NET|Net)\.kml links=1'
  check "$name: and followed its link to GPS.KML" "$journal" 'event read .*GPS\.KML lat=5[0-9]\.'
  check "$name: the mode file is read through Places" "$journal" 'event read .*Mode\.KML'
  for file in NET.kml GPS.kml Mode.kml; do
    if [[ -s $folder/$file ]]; then valid "$name: $file" "$folder/$file"; else fail "$name: no $file"; fi
  done
  valid "$name: myplaces.kml" "$places"
  n=$(grep -c "KESTAVO - VIEWMODE" "$places")
  [[ $n -eq 1 ]] && ok "$name: one view-mode entry" || fail "$name: $n view-mode entries"
  # The user's bytes: the same head, the same tail, the entry between them.
  size=$(stat -c %s "$places")
  hs=$(printf '%s' "$head_part" | wc -c) ts=$(printf '%s' "$tail_part" | wc -c)
  if cmp -s <(head -c "$hs" "$places") <(printf '%s' "$head_part") &&
     cmp -s <(tail -c "$ts" "$places") <(printf '%s' "$tail_part") && ((size > hs + ts)); then
    ok "$name: the user's bytes around the entry are unchanged"
  else
    fail "$name: the user's bytes around the entry changed"
  fi
  LC_ALL=C grep -q $'[\x80-\xff]' <(head -c $((size - ts)) "$places" | tail -c $((size - hs - ts))) &&
    fail "$name: the entry holds bytes beyond ASCII" || ok "$name: the entry is ASCII"
  "$run" "$regsvr32" /u /s "$(winpath "$folder/${dll##*/}")"
done

standins_stop
echo "$fails failed checks"
[[ $fails -eq 0 ]] && exit 0
exit 1
