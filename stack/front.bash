# The front of the match server, for the tests and the serving commands
# (sourced, not run): a self-signed certificate, nginx's configuration written
# from nginx.conf.in, nginx started as the user who runs this, waited for
# until it answers over TLS, and stopped. Every file lies in the folder given.
#   source stack/front.bash
#   front_certificate FOLDER [SUBJECT_ALT_NAMES]
#   front_start FOLDER UPSTREAM_PORTS CERT KEY [PORT]   (sets front_pid, front_port)
#   front_stop

front_template=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/nginx.conf.in
front_nginx=${FRONT_NGINX:-/usr/sbin/nginx}

# front_certificate FOLDER [SUBJECT_ALT_NAMES]: FOLDER/cert.pem and
# FOLDER/key.pem, a self-signed certificate for 127.0.0.1 and localhost unless
# told other names (openssl's subjectAltName form: "DNS:a.example,IP:10.1.2.3").
front_certificate() {
    local folder=$1 names=${2:-IP:127.0.0.1,DNS:localhost}
    mkdir -p "$folder"
    openssl req -x509 -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 30 \
        -subj "/CN=${names#*:}" -addext "subjectAltName=$names" \
        -keyout "$folder/key.pem" -out "$folder/cert.pem" 2> "$folder/openssl.err" ||
        { cat "$folder/openssl.err" >&2; return 1; }
}

# The room code's symbols, in order: process i opens codes starting with the
# i-th (volley-server --shard i).
front_code_symbols=23456789ABCDEFGHJKMNPQRSTUVWXYZ

# front_upstreams FOLDER PORTS: FOLDER/upstreams.conf for the processes on
# PORTS of 127.0.0.1 (a comma-separated list, process 0 first): an upstream
# of them all, for what names no room, and one per process, which a room's
# code reaches by its first symbol (the join link's ?room=, any case).
front_upstreams() {
    local folder=$1 ports i
    IFS=, read -r -a ports <<< "$2"
    ((${#ports[@]} >= 1 && ${#ports[@]} <= ${#front_code_symbols})) ||
        { echo "front_upstreams: from 1 to ${#front_code_symbols} ports, not '$2'" >&2; return 1; }
    {
        echo "# Written by front.bash (front_upstreams)."
        echo "upstream match_server {"
        for i in "${!ports[@]}"; do echo "    server 127.0.0.1:${ports[i]} max_fails=1 fail_timeout=10s;"; done
        echo "}"
        for i in "${!ports[@]}"; do echo "upstream match_process_$i { server 127.0.0.1:${ports[i]}; }"; done
        echo "map \$arg_room \$match_upstream {"
        echo "    default match_server;"
        for i in "${!ports[@]}"; do echo "    ~*^${front_code_symbols:i:1} match_process_$i;"; done
        echo "}"
    } > "$folder/upstreams.conf"
}

# front_config FOLDER LISTEN UPSTREAM_PORTS CERT KEY: FOLDER/nginx.conf and
# upstreams.conf, listening at LISTEN (ADDRESS:PORT) with TLS and passing
# everything on to the processes on UPSTREAM_PORTS (see front_upstreams).
# Root's workers stay root: nginx would otherwise hand them to a user who
# cannot reach the folder.
front_config() {
    local folder=$1 user_line=""
    [[ $(id -u) == 0 ]] && user_line="user $(id -un) $(id -gn);"
    mkdir -p "$folder/temp"
    local value
    for value in "$@"; do
        [[ $value == *[\"\|\;\\]* ]] && { echo "front_config: no quote, bar, semicolon or backslash: $value" >&2; return 1; }
    done
    front_upstreams "$folder" "$3" || return 1
    sed -e "s|@USER@|$user_line|" -e "s|@FOLDER@|$folder|g" -e "s|@LISTEN@|$2|" \
        -e "s|@CERT@|$4|" -e "s|@KEY@|$5|" "$front_template" > "$folder/nginx.conf"
}

# front_free_port: a port of 127.0.0.1 nobody listens on just now.
front_free_port() {
    python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'
}

# front_answers PORT CERT: a TLS handshake with 127.0.0.1:PORT succeeds and
# the certificate it shows is CERT.
front_answers() {
    local shown
    shown=$(openssl s_client -connect "127.0.0.1:$1" -servername localhost < /dev/null 2> /dev/null |
        openssl x509 -noout -fingerprint -sha256 2> /dev/null) || return 1
    [[ $shown == "$(openssl x509 -in "$2" -noout -fingerprint -sha256)" ]]
}

# front_start FOLDER UPSTREAM_PORTS CERT KEY [PORT]: nginx on PORT of
# 127.0.0.1 (a free one unless given, or if 0) in front of the processes on
# UPSTREAM_PORTS (one port, or a comma-separated list: see front_upstreams),
# waited for (30 s at most) until it answers; sets front_pid and front_port.
# A free port taken between its choice and nginx's bind is chosen again, five
# times at most; a port given is tried once.
front_start() {
    local folder=$1 try tick tries=5
    [[ ${5:-0} != 0 ]] && tries=1
    for ((try = 1; try <= tries; ++try)); do
        front_port=${5:-0}
        [[ $front_port != 0 ]] || front_port=$(front_free_port)
        front_config "$folder" "127.0.0.1:$front_port" "$2" "$3" "$4" || return 1
        : > "$folder/error.log"
        "$front_nginx" -c "$folder/nginx.conf" -p "$folder" -e "$folder/error.log" < /dev/null \
            > "$folder/nginx.out" 2>&1 &
        front_pid=$!
        for tick in $(seq 300); do
            front_answers "$front_port" "$3" && return 0
            kill -0 "$front_pid" 2> /dev/null || break
            sleep 0.1
        done
        if kill -0 "$front_pid" 2> /dev/null; then
            echo "front_start: nginx did not answer on 127.0.0.1:$front_port in 30 s" >&2
            front_stop
            return 1
        fi
        wait "$front_pid" 2> /dev/null
        grep -q "Address already in use" "$folder/error.log" || break
    done
    echo "front_start: nginx did not start: $(cat "$folder/error.log" "$folder/nginx.out")" >&2
    front_pid=
    return 1
}

# front_stop: nginx told to stop at once (TERM), and waited for.
front_stop() {
    [[ -n ${front_pid:-} ]] || return 0
    kill -TERM "$front_pid" 2> /dev/null
    wait "$front_pid" 2> /dev/null
    front_pid=
}
