# Shared by the script tests that start servers (sourced, after checks.bash):
# every process put in `started` is stopped on exit, with the scratch folder
# removed; a free port; and a bounded wait for a line of a log.

started=()
stop_all() {
    local pid
    for pid in "${started[@]}"; do kill -TERM "$pid" 2> /dev/null; done
    for pid in "${started[@]}"; do wait "$pid" 2> /dev/null; done
    started=()
}
trap 'stop_all; rm -rf "$work"' EXIT

# free_port: a port of 127.0.0.1 nobody listens on now.
free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# wait_for_line FILE PATTERN SECONDS: the first line of FILE matching the
# extended regular expression, once there; empty after SECONDS of the clock.
wait_for_line() {
    local end=$((SECONDS + $3)) line
    while ((SECONDS <= end)); do
        line=$(grep -m1 -E "$2" "$1" 2> /dev/null) && { echo "$line"; return; }
        sleep 0.05
    done
}
