#!/usr/bin/env bash
# Prints a volley-replay script of TICKS ticks of 1/120 s in which the computer
# plays both sides: key 9 at the first tick hands it the left player, key 0
# once the switches' 0.25 s lock has passed (tick 42) the right one.
#   cvc_script.sh TICKS > script
set -euo pipefail
usage="usage: cvc_script.sh TICKS > script (TICKS a whole number from 0 to 1000000000000)"
case ${1:-} in
    --help) echo "$usage"; exit 0 ;;
esac
if [[ $# -ne 1 ]]; then
    echo "$usage" >&2
    exit 2
fi
ticks=$1
# Plain digits only: awk would compare anything else as text, and never stop.
# At most 13 of them, far more ticks than any run wants, exact in awk's doubles.
if [[ ! $ticks =~ ^[0-9]{1,13}$ ]] || (( 10#$ticks > 1000000000000 )); then
    echo "cvc_script.sh: TICKS '${ticks}': a whole number from 0 to 1000000000000" >&2
    echo "$usage" >&2
    exit 2
fi
awk -v ticks="$((10#$ticks))" 'BEGIN {
    dt = "0.008333333333333333"  # reads as the double nearest to 1/120
    for (tick = 1; tick <= ticks; ++tick) {
        if (tick == 1) print dt " 36"
        else if (tick == 42) print dt " 27"
        else print dt
    }
}'
