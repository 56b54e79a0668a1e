#!/usr/bin/env bash
# Makes the .deb from the build, unpacks it into a temporary root as dpkg would install it,
# and checks that what it installs is found and loads: the LV2 through lv2ls, the VST3
# through JUCE's hosting, the programs by running them.
#   deb_installs.sh BUILD_DIR HOST_TESTS LV2_URI
set -euo pipefail
build=$(realpath "$1") host_tests=$2 uri=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

cpack --config "$build/CPackConfig.cmake" -B "$work/dist" >"$work/cpack.log" 2>&1 ||
  { tail -n 30 "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/dist/korrin-drift_*_amd64.deb)
echo "$(basename "$deb"): $(du -h "$deb" | cut -f1)"
echo "Depends: $(dpkg-deb -f "$deb" Depends)"
depends=$(dpkg-deb -f "$deb" Depends)
grep -q "libc6" <<<"$depends" || { echo "no run-time dependencies declared"; exit 1; }

root=$work/root
dpkg-deb -x "$deb" "$root"
for f in "usr/lib/vst3/Korrin Drift.vst3/Contents/x86_64-linux/Korrin Drift.so" \
  "usr/lib/lv2/Korrin Drift.lv2/manifest.ttl" usr/bin/korrin-drift usr/bin/korrin-render; do
  [ -e "$root/$f" ] || { echo "missing: /$f"; exit 1; }
done
presets=$(ls "$root/usr/share/vst3/presets/Orlenn/Korrin Drift/"*.vstpreset | wc -l)
echo "factory presets: $presets"
[ "$presets" -ge 16 ] || exit 1

plugins=$(LV2_PATH="$root/usr/lib/lv2" lv2ls)
grep -qx "$uri" <<<"$plugins" || { echo "lv2ls does not list $uri"; exit 1; }
echo "lv2ls lists $uri"
info=$(LV2_PATH="$root/usr/lib/lv2" lv2info "$uri")
grep -q "Name: *Korrin Drift" <<<"$info" || { echo "lv2info does not read the plug-in"; exit 1; }

KORRIN_VST3_BUNDLE="$root/usr/lib/vst3/Korrin Drift.vst3" "$host_tests" --gtest_brief=1 \
  --gtest_filter='HostedPlugin.DescriptionNamesTheEffect:HostedPlugin.ShowsItsParametersInOrderWithTheirDefaults:HostedPlugin.DefaultSettingsPassAudioThrough'

"$root/usr/bin/korrin-render" --help >/dev/null
"$root/usr/bin/korrin-render" --demo "$work/demo.wav" --seed 7 --quiet
[ -s "$work/demo.wav" ] || exit 1
echo "the installed korrin-render renders the demo"
