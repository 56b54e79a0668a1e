#!/usr/bin/env bash
# CLEAN held against CLASSIC and against what a user might shift pitch with instead (Rubber
# Band's two engines, sox's pitch): tones of 1 to 15 kHz at 44.1 and 48 kHz shifted by -12 to
# +12 semitones (the largest alias or image of each) and the CPU time of each for 60 s of
# stereo; every stage on through the renderer, CLEAN against CLASSIC; a picture of a sine sweep
# shifted a fifth up both ways. Writes the table into the README (between its markers) and
# the picture to docs/clean-sweep.png. Run by hand (some minutes), not by test.sh:
#   ./scripts/compare-clean.sh
set -euo pipefail
cd "$(dirname "$0")/.."
./scripts/deps.sh compare
./scripts/build-linux.sh korrin-render korrin-compare-clean
build/tools/korrin-compare-clean build/tools/korrin-render build/compare-clean README.md docs/clean-sweep.png
