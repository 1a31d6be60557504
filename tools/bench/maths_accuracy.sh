#!/usr/bin/env bash
# Builds volley-maths-accuracy in the Release tree and measures our sin, cos
# and atan2 against libquadmath's __float128 functions and glibc's, range by
# range (the game's ranges and the whole double domain), printing a table.
#   maths_accuracy.sh [ARGUMENTS_PER_RANGE]     (default 2,000,000: 34 million in all)
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
"$root/scripts/build-release" volley-maths-accuracy
"$root/build/release/volley-maths-accuracy" "${1:-2000000}"
