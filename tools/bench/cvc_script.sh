#!/usr/bin/env bash
# Prints a volley-replay script of TICKS ticks of 1/120 s in which the computer
# plays both sides: key 9 at the first tick hands it the left player, key 0
# once the switches' 0.25 s lock has passed (tick 42) the right one.
#   cvc_script.sh TICKS > script
set -euo pipefail
ticks=${1:?usage: cvc_script.sh TICKS}
awk -v ticks="$ticks" 'BEGIN {
    dt = "0.008333333333333333"  # reads as the double nearest to 1/120
    for (tick = 1; tick <= ticks; ++tick) {
        if (tick == 1) print dt " 36"
        else if (tick == 42) print dt " 27"
        else print dt
    }
}'
