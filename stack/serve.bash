#!/usr/bin/env bash
# The whole stack on this machine, as ./serve runs it once the programs are
# built: Redis, PROCESSES volley-servers and the TLS front (front.bash), each
# run as the user, on 127.0.0.1, every file in FOLDER. Prints the front's
# address as its first line, then serves until SIGINT or SIGTERM, and stops
# everything it started. A part that does not start is named in a sentence,
# the rest stopped, and the status is 1.
#   bash stack/serve.bash FOLDER PROCESSES PORT CERT KEY SERVER PAGE RUN
# PORT 0 takes a free one; CERT and KEY empty make (or reuse) a self-signed
# certificate in FOLDER/certificate. SERVER is volley-server, PAGE the page's
# folder, RUN the folder the referee runs in (its ball).
# FOLDER/parts lists what runs: "redis PID PORT", "process I PID PORT",
# "front PID PORT".
set -u
folder=$1 processes=$2 port=$3 cert=$4 key=$5 server=$6 page=$7 run=$8
# Whole paths: the processes run in RUN, and nginx in FOLDER/front.
mkdir -p "$folder"
folder=$(realpath "$folder") server=$(realpath "$server") page=$(realpath "$page") run=$(realpath "$run")
[[ -z $cert ]] || { cert=$(realpath "$cert") key=$(realpath "$key"); }
source "$(dirname "${BASH_SOURCE[0]}")/front.bash"
# How the processes are told that X-Forwarded-For, from the front, is the
# player's address.
proxy_flag=--behind-proxy
# Every wait for a part to answer, in seconds; a busy machine slows a start.
start_limit=30

parts=()        # "NAME PID": what runs, for stopping
process_pids=() # process i's pid, empty once it has ended

say() { echo "serve: $*" >&2; }

# running PID: not ended (a child ended but not yet waited for has).
running() {
    local state
    state=$(cut -d' ' -f3 "/proc/$1/stat" 2> /dev/null) || return 1
    [[ $state != Z ]]
}

# stop_pids PID...: TERM to each, KILL to any left after ten seconds, and
# each waited for.
stop_pids() {
    local pid tick
    kill -TERM "$@" 2> /dev/null
    for tick in $(seq 100); do
        for pid; do running "$pid" && break; done
        running "$pid" || break
        sleep 0.1
    done
    kill -KILL "$@" 2> /dev/null
    for pid; do wait "$pid" 2> /dev/null; done
}

# stop_all: the front first, so that no player reaches a process being
# stopped, then the rest at once.
stop_all() {
    local part pids=()
    for part in "${parts[@]}"; do [[ $part == front* ]] || pids+=("${part#* }"); done
    [[ -n ${front_pid:-} ]] && stop_pids "$front_pid"
    ((${#pids[@]} == 0)) || stop_pids "${pids[@]}"
    parts=() front_pid=
}

# give_up SENTENCE: says it, stops the rest, status 1.
give_up() {
    say "$1; everything else stopped."
    stop_all
    exit 1
}

# last_words FILE: the file's last line, for a sentence.
last_words() { tail -n 1 "$1" 2> /dev/null | tr -d '\r'; }

# first_words FILE: its first line that is not empty: a program refusing to
# start says why first, and its usage after.
first_words() { grep -m1 . "$1" 2> /dev/null | tr -d '\r'; }

# front_complaint: why nginx did not start: its first complaint (a port in
# use leads to a last one that says only "still could not bind()"), or what
# front_start said.
front_complaint() {
    local emerg
    emerg=$(sed -n 's/.*\[emerg\] [0-9#]*: //p' "$folder/front/error.log" 2> /dev/null | head -n 1)
    [[ -n $emerg ]] && echo "$emerg" || first_words "$folder/front/start.err"
}

# redis_start: Redis on a free port, no persistence, its files in
# FOLDER/redis; sets redis_pid and redis_port. A port taken meanwhile is
# chosen again, five times at most.
redis_start() {
    local try tick
    mkdir -p "$folder/redis"
    for try in 1 2 3 4 5; do
        redis_port=$(front_free_port)
        redis-server --bind 127.0.0.1 --port "$redis_port" --save '' --appendonly no --daemonize no \
            --dir "$folder/redis" --logfile "$folder/redis/redis.log" < /dev/null > /dev/null 2>&1 &
        redis_pid=$!
        for tick in $(seq $((start_limit * 10))); do
            [[ $(redis-cli -h 127.0.0.1 -p "$redis_port" ping 2> /dev/null) == PONG ]] && return 0
            running "$redis_pid" || break
            sleep 0.1
        done
        running "$redis_pid" && { stop_pids "$redis_pid"; return 1; }
        grep -q "Address already in use" "$folder/redis/redis.log" || return 1
    done
    return 1
}

# process_start I: volley-server --shard I on a free port (its own choice),
# telling Redis and trusting the front's X-Forwarded-For, recording its
# matches in FOLDER/records; sets process_port.
process_start() {
    local out=$folder/process-$1.out err=$folder/process-$1.err tick line
    : > "$out"
    (cd "$run" && exec "$server" --port 0 --shard "$1" --redis "127.0.0.1:$redis_port" "$proxy_flag" \
        --page "$page" --record "$folder/records") < /dev/null > "$out" 2> "$err" &
    process_pids[$1]=$!
    parts+=("process-$1 $!")
    for tick in $(seq $((start_limit * 10))); do
        line=$(grep -m1 '^http://' "$out")
        [[ -n $line ]] && { process_port=${line##*:}; process_port=${process_port%/}; return 0; }
        running "${process_pids[$1]}" || return 1
        sleep 0.1
    done
    return 1
}

# certificate: the one given, or FOLDER/certificate's, made again unless it
# holds for another day.
certificate() {
    [[ -n $cert ]] && return 0
    cert=$folder/certificate/cert.pem key=$folder/certificate/key.pem
    openssl x509 -in "$cert" -noout -checkend 86400 > /dev/null 2>&1 && [[ -f $key ]] && return 0
    front_certificate "$folder/certificate"
}

# watch: waits for a part to end or a signal. A process that ends leaves the
# others serving (its rooms are gone); Redis that ends leaves each process
# pairing its own quick matches; the front that ends, or the last process,
# ends it all.
watch() {
    local ended i live status
    while :; do
        ended=
        wait -n -p ended "${parts[@]#* }"
        status=$?
        [[ -n $ended ]] || continue
        if [[ $ended == "$front_pid" ]]; then
            front_pid=
            give_up "the front (nginx) ended with status $status: $(last_words "$folder/front/error.log")"
        elif [[ $ended == "$redis_pid" ]]; then
            say "Redis ended (status $status): rooms by code still open and play."
        fi
        live=0
        for i in "${!process_pids[@]}"; do
            if [[ ${process_pids[i]} == "$ended" ]]; then
                process_pids[i]=
                say "process $i ended with status $status, its rooms with it. $(last_words "$folder/process-$i.err")"
            fi
            [[ -n ${process_pids[i]} ]] && live=$((live + 1))
        done
        ((live > 0)) || give_up "no process is left"
        local kept=() part
        for part in "${parts[@]}"; do [[ ${part#* } == "$ended" ]] || kept+=("$part"); done
        parts=("${kept[@]}")
    done
}

trap 'stop_all; exit 0' INT TERM
mkdir -p "$folder/records" "$folder/front"
: > "$folder/parts"
certificate || give_up "no certificate could be made in $folder/certificate"
redis_start || give_up "Redis did not start: $(last_words "$folder/redis/redis.log")"
parts+=("redis $redis_pid")
echo "redis $redis_pid $redis_port" >> "$folder/parts"
ports=()
for ((i = 0; i < processes; ++i)); do
    process_start "$i" ||
        give_up "process $i (volley-server --shard $i) did not start: $(first_words "$folder/process-$i.err")"
    ports+=("$process_port")
    echo "process $i ${process_pids[i]} $process_port" >> "$folder/parts"
done
list=${ports[*]}
front_start "$folder/front" "${list// /,}" "$cert" "$key" "$port" 2> "$folder/front/start.err" ||
    give_up "the front (nginx) did not start on port $front_port: $(front_complaint)"
parts+=("front $front_pid")
echo "front $front_pid $front_port" >> "$folder/parts"
echo "https://127.0.0.1:$front_port/"
say "$processes processes on ports ${list// /, } of 127.0.0.1, Redis on $redis_port; files in $folder."
say "Each process's counters: http://127.0.0.1:PORT/metrics. Ctrl+C stops everything."
watch
