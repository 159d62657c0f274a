# Sourced by the scripts that run Kestavo with the stand-ins under Wine (the
# end-to-end test and `./kestavo demo --windows`). Needs $src (the source tree) and
# $out (a folder of the run's own); uses the Wine prefix $out/prefix.
#   standins_prepare <earth.exe>     boot the prefix, install the stand-in Google Earth
#                                    as the KML handler, give it a Places folder
#   standins_register_kestavo <arch> <Kestavo.dll>
#                                    Kestavo and its data files in $out/Kestavo,
#                                    registered per machine
export KESTAVO_WINEPREFIX="$out/prefix"
run="$src/tools/wine/run"
winpath() { echo "Z:${1//\//\\}"; }
standins_stop() { WINEPREFIX="$KESTAVO_WINEPREFIX" wineserver -k 2>/dev/null; }

standins_prepare() {
  local earth_exe="$1" t0
  t0=$(date +%s.%N)
  "$run" cmd /c exit 0 >/dev/null 2>&1 # boots the prefix
  echo "prefix ready in $(awk -v a="$t0" -v b="$(date +%s.%N)" 'BEGIN{printf "%.1f", b-a}') s"
  # Google Earth's stand-in, as the KML handler, under its own program name.
  mkdir -p "$out/GoogleEarth"
  cp "$earth_exe" "$out/GoogleEarth/googleearth.exe"
  # It prints the command it registered; the caller's output is not the place for it.
  "$run" "$out/GoogleEarth/googleearth.exe" --register >"$out/register.txt" || return 1
  # Google Earth's Places folder.
  mkdir -p "$out/kml"
  printf '<?xml version="1.0" encoding="UTF-8"?>\r\n<kml xmlns="http://www.opengis.net/kml/2.2">\r\n<Document>\r\n<name>My Places</name>\r\n<open>1</open>\r\n</Document>\r\n</kml>\r\n' \
    >"$out/kml/myplaces.kml"
  "$run" reg add 'HKCU\Software\Google\GECommonSettings' /v KMLPath /d "$(winpath "$out/kml")" /f \
    >/dev/null 2>&1
}

standins_register_kestavo() {
  local arch="$1" dll="$2" regsvr32='regsvr32'
  mkdir -p "$out/Kestavo"
  cp "$dll" "$src"/data/*.ini "$out/Kestavo/"
  [[ $arch == x86 ]] && regsvr32='C:\windows\syswow64\regsvr32.exe'
  "$run" "$regsvr32" /s "$(winpath "$out/Kestavo/${dll##*/}")"
}

# standins_screenshot_on <marker> <png> <pid> [window title]: takes the picture when
# the front end asks for it (it writes the marker file), as long as the front end
# runs: of the top-level window with that title when one is given and found, else of
# the whole screen.
standins_screenshot_on() {
  local marker="$1" png="$2" pid="$3" title="${4:-}"
  for _ in $(seq 1 3000); do
    if [[ -e $marker ]]; then
      { [[ -n $title ]] && import -window "$title" "$png" 2>/dev/null; } ||
        import -window root "$png" 2>/dev/null || xwd -root -silent | convert xwd:- "$png"
      rm -f "$marker"
      return 0
    fi
    kill -0 "$pid" 2>/dev/null || return 1
    sleep 0.1
  done
  return 1
}
