#!/usr/bin/env bash
# Checks the built LV2 bundle as LV2 hosts and tools read it:
#   lv2ls lists the plug-in's URI, lv2info describes it, sord_validate finds no fault in the
#   generated Turtle beyond the known ones of JUCE's generator listed below.
#   validate_bundle.sh BUNDLE
set -euo pipefail
bundle=$(realpath "$1")
uri="https://orlenn.example/plugins/korrin-drift"
export LV2_PATH="$(dirname "$bundle")"
fail() { echo "FAIL: $*" >&2; exit 1; }

lv2ls | grep -qx "$uri" || fail "lv2ls does not list $uri"

info=$(lv2info "$uri")
for line in "Name: *Korrin Drift" "Author: *Orlenn" "Class: *Plugin" "Has latency: *yes"; do
  grep -q "^[[:space:]]*$line" <<<"$info" || fail "lv2info lacks '$line'"
done
grep -q "Author Email" <<<"$info" && fail "lv2info shows an author e-mail; the vendor has none"

# The LV2 schemas Debian's lv2-dev installs.
mapfile -t schemas < <(dpkg -L lv2-dev | grep '\.ttl$' | grep -v -e '/manifest\.ttl$' -e '\.meta\.ttl$')
report=$(sord_validate "${schemas[@]}" "$bundle"/*.ttl 2>&1 || true)

# Each error as "message | predicate" (sord_validate prints subject, predicate, object below).
errors=$(awk '/^error: /{ if (msg != "") print msg " | " p[2]; msg = substr($0, 8); n = 0; next }
              NF && msg != "" && n < 3 { p[++n] = $1 }
              END { if (msg != "") print msg " | " p[2] }' <<<"$report")

# What JUCE 7.0.5's generator writes and hosts rely on; each is allowed, nothing else is:
#  - doap:maintainer and doap:release on the plug-in: the schemas give them the domain
#    doap:Project, which lv2:Plugin is not declared to be; every LV2 plug-in describes its
#    maintainer this way.
#  - the UI lists ui:resize / ui:noUserResize as extension data and features untyped.
#  - lv2:portProperty (integer, enumeration, toggled) on patch parameters: the parameters
#    extension has no properties of its own, and hosts (Ardour, JUCE's LV2 host) read these.
#  - the state keys <URI:Program> (the program preset) and <URI:StateString> (the factory
#    presets, the key JUCE's LV2 client restores from) are JUCE's own, undeclared properties.
allowed='^Subject not in domain <http://usefulinc.com/ns/doap#Project> \| http://usefulinc.com/ns/doap#(maintainer|release)$
^Object not in range <http://lv2plug.in/ns/lv2core#ExtensionData> \| http://lv2plug.in/ns/lv2core#extensionData$
^Object not in range <http://lv2plug.in/ns/lv2core#Feature> \| http://lv2plug.in/ns/lv2core#optionalFeature$
^Subject not in domain <http://lv2plug.in/ns/lv2core#Port> \| http://lv2plug.in/ns/lv2core#portProperty$
^Use of undefined property \| https://orlenn.example/plugins/korrin-drift:(Program|StateString)$
^Property <https://orlenn.example/plugins/korrin-drift:(Program|StateString)> has no label \| https://orlenn.example/plugins/korrin-drift:(Program|StateString)$'

unexpected=$(grep -v -E "$allowed" <<<"$errors" || true)
if [ -n "$unexpected" ]; then
  echo "$report" >&2
  fail "sord_validate reports faults beyond JUCE's known ones:"$'\n'"$unexpected"
fi
echo "LV2 bundle valid: $(grep -c . <<<"$errors") known generator complaints, none else"
