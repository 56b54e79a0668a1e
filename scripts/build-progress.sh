#!/usr/bin/env bash
# Runs a build command with its full output appended to LOG, printing only a progress line
# every tenth of the way, the compiler's warnings and errors, and on failure the log's end.
#   build-progress.sh LOG COMMAND...
set -uo pipefail
log=$1
shift

"$@" 2>&1 | tee -a "$log" | awk '
  /^\[[0-9]+\/[0-9]+\]/ {
    split(substr($1, 2), a, "/"); done = a[1] + 0; total = a[2] + 0
    step = int(done * 10 / total)
    if (step > shown) { shown = step; printf "  %3d%% (%d/%d)\n", step * 10, done, total; fflush() }
    next
  }
  /warning:|error:/ { print; fflush() }'
status=${PIPESTATUS[0]}
if [ "$status" -ne 0 ]; then
  echo "Build failed; the end of $log:" >&2
  tail -n 40 "$log" >&2
fi
exit "$status"
