#!/usr/bin/env bash
# The constants of our trigonometry (src/core/trig_constants.h) are what
# tools/maths/trig_constants.py derives from exact arithmetic, to the last
# character: nobody edited them by hand, and the script still runs.
#   bash trig_constants.sh BUILD_DIR
set -u
root=$(cd "$(dirname "$0")/../.." && pwd)
timeout 120 python3 "$root/tools/maths/trig_constants.py" --check
