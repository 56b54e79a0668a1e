#!/usr/bin/env bash
# The run job never writes under /etc/apt, even on a machine whose apt has no source
# packages (where the test job adds them). Runs the real deps.sh in a mount namespace of its
# own, over a copy of /etc/apt without any deb-src entry, with apt-get and dpkg-query as
# stand-ins that report every package missing; the test job, run the same way, must write
# there, which shows that the check sees a write.
set -euo pipefail
root=$(realpath "$(dirname "$0")/../..")
if [ "$(id -u)" -ne 0 ]; then
  echo "SKIPPED: needs root for a mount namespace"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/stubs" "$work/apt"
printf '#!/bin/sh\nprintf "unknown ok not-installed"\n' >"$work/stubs/dpkg-query"
printf '#!/bin/sh\nexit 0\n' >"$work/stubs/apt-get"
chmod +x "$work/stubs/"*

check() { # job: prints whether /etc/apt changed
  rm -rf "$work/apt" && cp -a /etc/apt "$work/apt"
  find "$work/apt" -name '*.list' -o -name '*.sources' | xargs -r sed -i '/deb-src/d'
  cp -a "$work/apt" "$work/before"
  unshare --mount bash -c '
    mount --bind "$1/apt" /etc/apt
    cd "$(mktemp -d)" && mkdir scripts && cp "$2/scripts/deps.sh" scripts/
    PATH="$1/stubs:$PATH" bash scripts/deps.sh "$3" >/dev/null' _ "$work" "$root" "$1"
  if diff -r "$work/before" "$work/apt" >/dev/null; then echo unchanged; else echo changed; fi
  rm -rf "$work/before"
}

run=$(check run)
test=$(check test)
echo "run job: /etc/apt $run; test job: /etc/apt $test"
[ "$test" = changed ] || { echo "FAIL: the test job's deb-src entry was not seen: the check cannot see writes"; exit 1; }
[ "$run" = unchanged ] || { echo "FAIL: the run job wrote under /etc/apt"; exit 1; }
