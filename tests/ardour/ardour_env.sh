# Sourced by the session scripts: a private Ardour home in $work for one build of the
# plug-in ($format VST3 or LV2, $bundle), and run(), which runs one Lua script.
#   fresh=1 starts the home afresh (and scans the VST3); fresh=0 reuses it.
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)

if [ "${fresh:-1}" = 1 ]; then
  rm -rf "$work"
  mkdir -p "$work/home/.config/ardour7/export" "$work/home/.cache" "$work/home/.local/share" "$work/export"
fi
# Ardour keeps its configuration, plug-in caches and export presets in the user's folders.
export HOME="$work/home" XDG_CONFIG_HOME="$work/home/.config" XDG_CACHE_HOME="$work/home/.cache" \
  XDG_DATA_HOME="$work/home/.local/share"
cp "$here/korrin-test.format" "$here/korrin-test.preset" "$XDG_CONFIG_HOME/ardour7/export/"
# A note for the plug-in at a song sample (KORRIN_NOTE="NOTE@SAMPLE"), from a script
# processor before it; Ardour finds it among the user's scripts.
if [ -n "${KORRIN_NOTE:-}" ]; then
  mkdir -p "$XDG_CONFIG_HOME/ardour7/scripts"
  sed -e "s/@NOTE@/${KORRIN_NOTE%@*}/" -e "s/@AT@/${KORRIN_NOTE#*@}/" "$here/note_at.lua" \
    >"$XDG_CONFIG_HOME/ardour7/scripts/korrin_note_at.lua"
fi
export KORRIN_ARDOUR_SCRIPTS="$here" KORRIN_SESSION_DIR="$work/session" KORRIN_EXPORT_DIR="$work/export" \
  KORRIN_EXPORT_PRESET="2f9c7e1a-5b3d-4c8e-a6f0-1d2e3b4c5a69"

case "$format" in
  LV2)
    export LV2_PATH="$(dirname "$bundle")" KORRIN_PLUGIN_TYPE=LV2
    export KORRIN_PLUGIN_ID="https://orlenn.example/plugins/korrin-drift"
    ;;
  VST3)
    export VST3_PATH="$(dirname "$bundle")" KORRIN_PLUGIN_TYPE=VST3
    cache=$(find "$XDG_CACHE_HOME" -name '*.v3i' 2>/dev/null | head -n 1)
    if [ -z "$cache" ]; then
      # Ardour's headless runner only sees VST3 plug-ins through the scanner's cache, and
      # trusts a cache file only when it is newer than the module.
      LD_LIBRARY_PATH=/usr/lib/ardour7 /usr/lib/ardour7/ardour-vst3-scanner -q "$bundle" >"$work/scan.log" 2>&1
      cache=$(find "$XDG_CACHE_HOME" -name '*.v3i' | head -n 1)
      [ -n "$cache" ] || { echo "VST3 scan wrote no cache" >&2; exit 1; }
      touch -d '+1 hour' "$cache"
    fi
    KORRIN_PLUGIN_ID=$(sed -n 's/.*<VST3Info[^>]* uid="\([0-9A-F]*\)".*/\1/p' "$cache" | head -n 1)
    export KORRIN_PLUGIN_ID
    ;;
  *) echo "format must be VST3 or LV2" >&2; exit 2 ;;
esac

# Ardour aborts in about one run of ten, at exit or during an export, with or without a
# plug-in: a run counts when it printed its results, and one that died before that is
# tried again, up to three times in all.
run() {
  local script=$1 log=$2 expect=$3
  for attempt in 1 2 3; do
    case "$script" in *_setup.lua) rm -rf "$KORRIN_SESSION_DIR" ;; esac
    timeout 120 ardour7-lua "$here/$script" >"$log" 2>&1
    grep -q "^KORRIN $expect" "$log" && return 0
    { echo "ardour7-lua $script attempt $attempt ended without results:"; tail -n 20 "$log"; } >>"$work/retries.log"
  done
  return 1
}
