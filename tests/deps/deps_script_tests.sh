#!/usr/bin/env bash
# scripts/deps.sh as a user meets it: its jobs and lists, and what it says when it cannot
# install. apt-get, dpkg-query, id and sudo are stand-ins here, so nothing is installed; the
# script runs from a copy, so its log stays in a folder of the test's own.
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

mkdir -p "$work/repo/scripts" "$work/stubs" "$work/bin"
cp "$root/scripts/deps.sh" "$work/repo/scripts/"
# Only the tools the script needs, so that a sudo installed on this machine stays out of sight.
for tool in bash env dirname mkdir grep tail tee cat sed head; do ln -s "$(command -v "$tool")" "$work/bin/$tool"; done

# Stand-ins, driven by variables each case sets: STATUS (what dpkg-query reports), UID_IS,
# UPDATE_ERROR and INSTALL_ERROR (what apt-get prints before failing with 100).
cat >"$work/stubs/dpkg-query" <<'STUB'
#!/bin/bash
printf '%s' "${STATUS:-unknown ok not-installed}"
STUB
cat >"$work/stubs/id" <<'STUB'
#!/bin/bash
echo "${UID_IS:-0}"
STUB
cat >"$work/stubs/apt-get" <<'STUB'
#!/bin/bash
echo "apt-get $*" >>"$CALLS"
case "$1" in
  update) [ -z "${UPDATE_ERROR:-}" ] || { echo "$UPDATE_ERROR" >&2; exit 100; } ;;
  install) [ -z "${INSTALL_ERROR:-}" ] || { echo "$INSTALL_ERROR" >&2; exit 100; } ;;
esac
STUB
chmod +x "$work/stubs/"*

run_deps() { # VAR=VALUE... -- ARGS...: sets $out and $code
  local vars=()
  while [ "$1" != -- ]; do vars+=("$1"); shift; done
  shift
  : >"$work/calls"
  code=0
  out=$(env -i PATH="$work/stubs:$work/bin" CALLS="$work/calls" "${vars[@]}" \
    bash "$work/repo/scripts/deps.sh" "$@" 2>&1) || code=$?
}
expect() { # name expected-code text...
  local name=$1 want=$2
  shift 2
  [ "$code" = "$want" ] || fail "$name: exit $code, expected $want; it printed: $out"
  for text in "$@"; do grep -qF -- "$text" <<<"$out" || fail "$name: '$text' missing from: $out"; done
}

# Usage errors exit 2 and say how to call it.
for args in "" "bogus" "--list" "--list bogus" "run extra"; do
  run_deps -- $args
  expect "deps.sh $args" 2 "usage:"
done

# A job's list, one package a line, installing nothing; test and package start from run's.
run_deps -- --list run
expect "--list run" 0 "juce-modules-source" "cmake"
run_list=$out
[ ! -s "$work/calls" ] || fail "--list called apt-get: $(cat "$work/calls")"
for banned in ardour wine clang libgtest-dev xvfb g++-mingw-w64-x86-64-posix; do
  ! grep -qx "$banned" <<<"$run_list" || fail "the run list holds $banned, a test package"
done
for job in test package; do
  run_deps -- --list "$job"
  [ "$(grep -cxF -f <(echo "$run_list") <<<"$out")" = "$(wc -l <<<"$run_list")" ] ||
    fail "the $job list lacks some of run's packages"
done
run_deps -- --list test
for wanted in ardour wine clang libgtest-dev xvfb; do grep -qx "$wanted" <<<"$out" || fail "the test list lacks $wanted"; done

# Everything installed: nothing to do, apt is not called.
run_deps STATUS="install ok installed" -- run
expect "all installed" 0
[ ! -s "$work/calls" ] || fail "apt ran with nothing missing: $(cat "$work/calls")"

# Missing packages: apt's lists are updated, the missing ones installed, and what for is said.
run_deps -- run
expect "run job" 0 "packages to build the plug-ins and render the demo"
grep -q "^apt-get update" "$work/calls" && grep -q "^apt-get install.*juce-modules-source" "$work/calls" ||
  fail "run job: apt-get was not called as expected: $(cat "$work/calls")"
! grep -q "ardour\|wine" "$work/calls" || fail "run job installed test packages: $(cat "$work/calls")"

# Not root and no sudo: the packages to install and the command that does it.
run_deps UID_IS=1000 -- run
expect "no sudo" 1 "sudo is not installed" "apt-get install --no-install-recommends" "juce-modules-source"
[ ! -s "$work/calls" ] || fail "no sudo: apt-get ran anyway"

# apt's lists cannot be updated: apt's error and the log's path, non-zero.
run_deps UPDATE_ERROR="E: Failed to fetch http://deb.debian.org/debian/dists/bookworm/InRelease" -- run
expect "update fails" 1 "E: Failed to fetch" "apt-get update failed (log: build/deps.log)"

# A package held back, or a half-installed one: apt's own message, non-zero.
run_deps INSTALL_ERROR="E: Held packages were changed and -y was used without --allow-change-held-packages." -- run
expect "held package" 1 "E: Held packages were changed" "apt-get install failed (log: build/deps.log)"
run_deps STATUS="install ok half-installed" \
  INSTALL_ERROR="E: dpkg was interrupted, you must manually run 'dpkg --configure -a' to correct the problem." -- run
expect "half-installed package" 1 "dpkg was interrupted" "apt-get install failed"

# run.sh asks for the run job only.
grep -q '^\./scripts/deps\.sh run$' "$root/scripts/run.sh" || fail "run.sh does not call deps.sh run"
[ "$(grep -c 'deps\.sh' "$root/scripts/run.sh")" = 1 ] || fail "run.sh calls deps.sh more than once"
! grep -q '/etc/apt' "$root/scripts/run.sh" || fail "run.sh names /etc/apt"

if [ "$failures" -gt 0 ]; then
  echo "$failures failed"
  exit 1
fi
echo "deps.sh: every case passed"
