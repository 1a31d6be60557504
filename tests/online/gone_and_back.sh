#!/usr/bin/env bash
# A player gone mid-rally and back, over real WebSockets on 127.0.0.1 through
# delaying relays: the guest drops its connection; the host is told, the
# computer plays the guest's side (its player runs) and the host plays on;
# someone with the room's code alone is turned away; the guest comes back with
# the code and the token it was given, takes its side back, and both
# end on the same world, which the server's record (its away ticks included)
# replays to. The clocks run twice as fast as real time, the relays' delays
# halved to match.
#   bash gone_and_back.sh BUILD_DIR
set -u
BUILD_DIR=$(cd "${1:?usage: gone_and_back.sh BUILD_DIR}" && pwd)
source "$(dirname "$0")/../lib/checks.bash"
source "$(dirname "$0")/match_lib.bash"

speed=2
ticks=$(( 40 * 120 ))
leave_at=1200
limit=120
key_script 3 "$ticks" > "$work/host.keys"
key_script 4 "$ticks" > "$work/guest.keys"
start_server "$limit" "$speed"

start_relay host "$speed" 21 "$limit"
timeout "$limit" "$player" "127.0.0.1:$relay_port" --open --script "$work/host.keys" --ticks "$ticks" \
    --speed "$speed" --timeout "$limit" > "$work/host.out" 2> "$work/host.err" &
host=$!
started+=("$host")
code=$(wait_for_line "$work/host.out" '^room ' 20 | cut -d' ' -f2)
[[ -n $code ]] || { fail "the host got no room: $(cat "$work/host.err")"; finish; exit 1; }

start_relay guest "$speed" 22 "$limit"
guest_port=$relay_port
timeout "$limit" "$player" "127.0.0.1:$guest_port" --join "$code" --script "$work/guest.keys" --ticks "$ticks" \
    --speed "$speed" --leave-at "$leave_at" --timeout "$limit" > "$work/guest.out" 2> "$work/guest.err"
check "the guest's status on leaving" "$?" 0
ok "the guest left at its tick" grep -qx "left at tick $leave_at" "$work/guest.out"

gone=$(wait_for_line "$work/host.out" '^partner gone at tick ' 20)
[[ -n $gone ]] || { fail "the host was not told its partner had gone: $(cat "$work/host.out")"; finish; exit 1; }
# Play on for a few seconds of game time with the computer on the guest's side.
sleep 3
# The room's code alone does not take the side back: only the guest's token does.
timeout "$limit" "$player" "127.0.0.1:$guest_port" --join "$code" --ticks "$ticks" --speed "$speed" --timeout 20 \
    > "$work/stranger.out" 2> "$work/stranger.err"
check "a stranger's status with the code alone" "$?" 1
ok "the stranger was told no room has that code" grep -q "no room has that code" "$work/stranger.err"
token=$(sed -n 's/^token \([0-9a-f]*\)$/\1/p' "$work/guest.out")
timeout "$limit" "$player" "127.0.0.1:$guest_port" --join "$code" --token "$token" --script "$work/guest.keys" \
    --ticks "$ticks" --speed "$speed" --timeout "$limit" > "$work/back.out" 2> "$work/back.err"
check "the returning guest's status" "$?" 0
wait "$host"
check "the host's status" "$?" 0

gone_tick=${gone##* }
back_from=$(sed -n 's/^playing right from tick \([0-9]*\)$/\1/p' "$work/back.out")
back=$(grep -m1 '^partner back at tick ' "$work/host.out")
[[ -n $back_from && -n $back ]] || fail "no return: $(cat "$work/back.out" "$work/host.out")"
back_tick=${back##* }
checks=$((checks + 1))
(( ${back_from:-0} > gone_tick + 240 )) \
    || fail "the host played on while its partner was gone (gone at $gone_tick, back from ${back_from:-none})"
ok "the host played to the end" grep -qE "^final $ticks " "$work/host.out"
check "both end on the same world" "$(final_of "$work/back.out")" "$(final_of "$work/host.out")"
stop_server
check "the server's resyncs" "$(server_counter resyncs)" 0
check "players back" "$(server_counter players-back)" 1

record=$(ls "$work/records/$code"-*.keys 2>/dev/null | head -1)
[[ -n $record ]] || { fail "no record of room $code"; finish; exit 1; }
check "the record holds every tick" "$(grep -vc "^#" "$record")" "$ticks"
away=$(grep -vn "^#" "$record" | grep -cE ' 251( |$)')
checks=$((checks + 1))
(( away > 240 )) || fail "the record holds the guest away for $away ticks"
(cd "$run" && "$tool" --checksums < "$record" | tail -1 > "$work/record.sum")
check "the record replays to the players' world" "$(cat "$work/record.sum")" "$ticks $(final_of "$work/host.out")"

# The computer played the away side: over the ticks the record holds it away,
# the right player's column (the trace's 17th field) moves.
(cd "$run" && "$tool" --trace < "$record" > "$work/record.trace")
grep -v "^#" "$record" | grep -nE ' 251( |$)' | cut -d: -f1 > "$work/away-ticks"
columns=$(awk 'NR == FNR { away[$1] = 1; next } ($1 in away) { print $17 }' "$work/away-ticks" "$work/record.trace" \
    | sort -u | wc -l)
checks=$((checks + 1))
(( columns > 20 )) || fail "the away side stood still: $columns places over $away ticks"
echo "host: $(tail -1 "$work/host.err")"
echo "back: $(tail -1 "$work/back.err")"
finish
