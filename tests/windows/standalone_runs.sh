#!/usr/bin/env bash
# The Windows Standalone under Wine: its window opens and paints (a picture of it is kept),
# and it quits cleanly when asked to close.
#   standalone_runs.sh STANDALONE_EXE LINUX_BUILD PICTURE.png
set -euo pipefail
exe=$1 linux_build=$2 picture=$3
shot="$linux_build/tests/korrin_window_shot"

wine "$exe" 2>"${picture%.png}.log" &
app=$!
trap 'kill $app 2>/dev/null || true' EXIT
# Wine starts slowly the first time: up to a minute for the window.
"$shot" --wait 60 "Korrin Drift" "$picture"
echo "picture of the window: $picture"

# WM_CLOSE, as the window's close button sends it; the app must quit by itself.
wine taskkill /IM "Korrin Drift.exe" >/dev/null
for _ in $(seq 30); do
  kill -0 $app 2>/dev/null || break
  sleep 1
done
if kill -0 $app 2>/dev/null; then
  echo "the Standalone did not quit within 30 s of being closed"
  exit 1
fi
status=0
wait $app || status=$?
trap - EXIT
echo "the Standalone quit with status $status"
exit $status
