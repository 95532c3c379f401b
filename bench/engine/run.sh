#!/usr/bin/env bash
# Download engine benchmark: vnmini-fetch against aria2c and `curl -o`, in the same run, against
# the local deployment and against nginx (Debian's, started here on loopback), each figure the
# median of several runs.
#
#   (a) 1 GiB from one unthrottled source; reference: max(curl -o alone, hashing the finished
#       file alone with the tool's two digests, openssl dgst -md5 and -sha256 side by side);
#   (b) 256 MiB from three sources capped at 20 MB/s each;
#   (c) 256 MiB from three sources capped at 40, 10 and 1 MB/s;
#   (d) the (b) download killed with SIGKILL after 3 s and restarted: the bytes the sources
#       sent beyond the file's size (from the server's request log);
#   (e) (b) with the third source lying on every block: vnmini-fetch given the package's block
#       list, against (b) honest with the block list and without it, and the bytes fetched
#       again; aria2c with the same lying source, which ends with a wrong file;
#   scaling: vnmini-fetch alone, 64 MiB to 4 GiB from one and from three unthrottled sources,
#       seconds per GiB and peak RSS.
#
# MB/s is 10^6 bytes per wall-clock second; CPU seconds are user + system; peak RSS is the
# maximum resident set size (/usr/bin/time). Targets for vnmini-fetch: (a) at most 1.1 × the
# reference, (b) 99 % and (c) 98 % of the sum of the caps, (d) at most 3 blocks (3.75 MiB)
# fetched again, and a peak RSS of 25 MB at most. vnmini-fetch checks the MD5 and the SHA-256.
#
#     bench/engine/run.sh [build directory] [runs] [MiB of (a)] [MiB of (b) to (d)] [scaling MiB...]
#
# (smaller sizes only for trying the script out: the figures above need the defaults; a scaling
# list of "-" skips the scaling rows). BENCH_SERVERS="deployment nginx" (the default) names the
# servers measured.
#
# A benchmark on a loaded machine is worthless, so each row holds the build lock
# ($BENCH_LOCK, default /work/.buildlock; empty: none) while it measures and lets it go between
# rows, which keeps the other developers' builds waiting minutes, not the whole run. A caller
# that already holds it (`flock /work/.buildlock bench/engine/run.sh ...`) keeps it throughout.
#
# Runs as root: everything (the deployment, nginx, the tools) runs in a network namespace of
# its own with only its loopback, deleted at exit, where tc shapes nginx's sources.
#
# Needs vnmini-deployment built; vnmini-fetch is taken from the build directory (or
# $VNMINI_FETCH) and skipped with a note when it is not built yet. Installs aria2, nginx,
# iproute2 and time when missing.
set -euo pipefail

arguments=("$@")
build=${1:-build}
runs=${2:-3}
mib=1048576
big_bytes=$((${3:-1024} * mib))
small_bytes=$((${4:-256} * mib))
shift $(($# < 4 ? $# : 4))
scaling=("$@")
((${#scaling[@]} > 0)) || scaling=(64 256 1024 4096)
[[ ${scaling[0]} == - ]] && scaling=()
servers=(${BENCH_SERVERS:-deployment nginx})
block_bytes=1310720

install_missing() {
    local missing=()
    command -v aria2c >/dev/null || missing+=(aria2)
    [[ -x /usr/bin/time ]] || missing+=(time)
    command -v curl >/dev/null || missing+=(curl)
    command -v openssl >/dev/null || missing+=(openssl)
    [[ -x /usr/sbin/nginx ]] || missing+=(nginx-light)
    command -v tc >/dev/null || missing+=(iproute2)
    ((${#missing[@]} == 0)) && return
    local sudo=
    [[ $(id -u) == 0 ]] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
}
install_missing

# nginx's limit_rate caps each request and lets about a second's worth out at once, so a
# client that asks for short ranges passes it: a cap per source has to sit below nginx, on the
# link. The run moves into a network namespace of its own (its loopback only), where tc may
# shape `lo` without touching the machine's; the namespace goes at exit whatever happens.
if [[ -z ${BENCH_NETNS:-} ]]; then
    [[ $(id -u) == 0 ]] || { echo "run.sh needs root for its network namespace" >&2; exit 1; }
    namespace=vnmini-bench-$$
    inner=
    leave_namespace() {
        if [[ -n $inner ]]; then
            kill "$inner" 2>/dev/null || true
            wait "$inner" 2>/dev/null || true
        fi
        ip netns delete "$namespace" 2>/dev/null || true
    }
    trap leave_namespace EXIT
    trap 'exit 130' INT TERM
    ip netns add "$namespace"
    ip netns exec "$namespace" ip link set lo up
    BENCH_NETNS=$namespace ip netns exec "$namespace" "$0" "${arguments[@]}" &
    inner=$!
    status=0
    wait "$inner" || status=$?
    inner=
    exit "$status"
fi

# Each row takes the lock for itself, unless the caller holds it already: its descriptor is
# then among ours (flock(1) hands it to the command), and taking it again would wait forever.
lock_file=${BENCH_LOCK-/work/.buildlock}
lock_fd=
lock_waiter=
if [[ -n $lock_file ]]; then
    for descriptor in /proc/$$/fd/*; do
        [[ $(readlink -f "$descriptor") == "$(readlink -f "$lock_file")" ]] && lock_file= && break
    done
fi
take_lock() {
    [[ -n $lock_file ]] || return 0
    exec {lock_fd}>>"$lock_file"
    # Waited for in the background, so that a signal ends the wait at once: the lock belongs
    # to the open file, which this shell shares with flock.
    flock "$lock_fd" &
    lock_waiter=$!
    wait "$lock_waiter"
    lock_waiter=
}
drop_lock() {
    if [[ -n $lock_waiter ]]; then kill "$lock_waiter" 2>/dev/null || true; fi
    [[ -n $lock_fd ]] || return 0
    flock -u "$lock_fd"
    exec {lock_fd}>&-
    lock_fd=
}

fetch=${VNMINI_FETCH:-$(find "$build" -name vnmini-fetch -type f -perm -u+x 2>/dev/null | head -n 1)}
tools=(curl aria2c)
if [[ -n $fetch ]]; then
    tools=(vnmini-fetch curl aria2c)
else
    echo "note: vnmini-fetch is not built in $build; measuring curl and aria2c only" >&2
fi

work=$(mktemp -d -p "${BENCH_WORK:-/work}" bench-engine.XXXXXX)
source "$(dirname "$0")/../deployment.sh"
nginx_pid=
nginx_lying=
stop_nginx() {
    bench_stop_pid_in nginx_pid
}
cleanup() {
    drop_lock
    stop_nginx
    bench_stop_deployment
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

json_string() { sed -n "s/.*\"$1\" *: *\"\\([^\"]*\\)\".*/\\1/p" <<<"$info" | head -n 1; }

# Starts a deployment serving a package of $1 bytes and reads what it printed.
start_deployment() {
    bench_start_deployment --package_size="$1"
    info=$bench_deployment_info
    size=$1
    md5=$(sed -n 's/.*"md5" *: *"\([0-9a-f]*\)".*/\1/p' <<<"$info")
    package=$(sed -n 's/.*"package" *: *{[^}]*"path" *: *"\([^"]*\)".*/\1/p' <<<"$info")
    sha256=$(openssl dgst -sha256 -r "$package" | cut -d' ' -f1)
    control=$(json_string control)
    request_log=$(json_string request_log)
    port=$(sed -n 's/.*"http_port" *: *\([0-9]*\).*/\1/p' <<<"$info")
    curl --silent --show-error --fail --output "$work/blocks" "http://127.0.0.1:$port/tvinstaller.blocks"
}

# Serves the package from $1 (deployment or nginx), uncapped, on 127.0.0.1 to 127.0.0.3. By
# address, so that no tool resolves anything: 127.0.0.1 is the download host, 127.0.0.2 and
# 127.0.0.3 the first two mirrors of the deployment.
serve() {
    server=$1
    stop_nginx
    if [[ $server == nginx ]]; then
        nginx_port=$(free_port)
        start_nginx
        cap_nginx 0 0 0
        url_port=$nginx_port
    else
        url_port=$port
        set_caps 0 0 0
    fi
    urls=("http://127.0.0.1:$url_port/tvinstaller.exe" "http://127.0.0.2:$url_port/tvinstaller.exe"
          "http://127.0.0.3:$url_port/tvinstaller.exe")
}

free_port() { python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])'; }

# nginx on the three addresses, unlimited (tc caps it, see cap_nginx); a file given as $1 is
# served from the third address instead of the package (a lying mirror).
start_nginx() {
    stop_nginx
    local dir=$work/nginx files=("$package" "$package" "${1:-$package}") index=0 servers_conf=
    nginx_lying=${1:-}
    mkdir -p "$dir"
    for index in 0 1 2; do
        servers_conf+="    server { listen 127.0.0.$((index + 1)):$nginx_port;
        location = /tvinstaller.exe { alias ${files[index]}; } }
"
    done
    cat >"$dir/nginx.conf" <<CONF
user root;
worker_processes 2;
daemon off;
pid $dir/nginx.pid;
error_log $dir/error.log;
events { worker_connections 256; }
http {
    log_format bench '\$request_uri \$status \$body_bytes_sent';
    access_log $dir/access.log bench;
    sendfile on;
    keepalive_timeout 30;
    default_type application/octet-stream;
$servers_conf}
CONF
    : >"$dir/access.log"
    request_log=$dir/access.log
    /usr/sbin/nginx -c "$dir/nginx.conf" -p "$dir" &
    nginx_pid=$!
    for _ in $(seq 1 100); do
        curl --silent --fail --output /dev/null --range 0-0 "http://127.0.0.1:$nginx_port/tvinstaller.exe" && return
        kill -0 "$nginx_pid" 2>/dev/null || { cat "$dir/error.log" >&2; exit 1; }
        sleep 0.05
    done
}

# Caps the three sources at the given bytes per second (0: none); a fourth argument `lie` makes
# the third source answer every block with wrong bytes (every byte inverted).
set_caps() {
    if [[ $server == nginx ]]; then
        if [[ ${4:-} == lie ]]; then
            start_nginx "$(lying_copy)"
        elif [[ -n $nginx_lying ]]; then
            start_nginx
        fi
        cap_nginx "$@"
        return
    fi
    local body third
    third=$(cap_switch "$3")
    [[ ${4:-} == lie ]] && third+="${third:+, }\"lie\": {\"every\": 1}"
    body=$(printf '{"sources": {"download": {%s}, "mirror1": {%s}, "mirror2": {%s}}}' \
        "$(cap_switch "$1")" "$(cap_switch "$2")" "$third")
    curl --silent --show-error --fail --output /dev/null --data "$body" "$control"
}
cap_switch() { (($1 > 0)) && printf '"source_rate_limit": %d' "$1"; true; }

# One htb class per source address on the namespace's loopback, matching what nginx sends from
# that address and port: all connections to a source share its budget, as the deployment's
# source_rate_limit makes them. Headers count against it too (52 bytes a 64 KiB packet). The
# burst is one loopback packet; anything unmatched (requests, acknowledgements) goes unshaped.
cap_nginx() {
    tc qdisc del dev lo root 2>/dev/null || true
    (($1 + $2 + $3 > 0)) || return 0
    tc qdisc add dev lo root handle 1: htb
    local index rate
    for index in 1 2 3; do
        rate=${!index}
        ((rate > 0)) || continue
        tc class add dev lo parent 1: classid "1:$index" htb rate "$((rate * 8))bit" ceil "$((rate * 8))bit" \
            burst 64k cburst 64k quantum 65536
        tc filter add dev lo parent 1: protocol ip prio 1 u32 match ip src "127.0.0.$index/32" \
            match ip sport "$nginx_port" 0xffff flowid "1:$index"
    done
}

# The package with every byte inverted, as the deployment's `lie` sends it; made once per size.
lying_copy() {
    local copy=$work/lying.exe
    [[ -s $copy && $(stat -c %s "$copy") == "$size" ]] || python3 - "$package" "$copy" <<'PY'
import sys
table = bytes(255 - b for b in range(256))
with open(sys.argv[1], "rb") as source, open(sys.argv[2], "wb") as copy:
    while chunk := source.read(1 << 22):
        copy.write(chunk.translate(table))
PY
    echo "$copy"
}

clean_output() { rm -rf "$work/out" "$work/out".* "$work/out.aria2"; }

# Sets `command` to the command line of one tool for the sources given as arguments (the first
# is the URL). `vnmini-fetch+blocks` is vnmini-fetch given the package's block list.
command_for() {
    local tool=$1
    shift
    case $tool in
    vnmini-fetch | vnmini-fetch+blocks)
        local ips= url
        for url in "${@:2}"; do
            url=${url#http://}
            ips+="${ips:+;}${url%%:*}"
        done
        command=("$fetch" --size "$size" --md5 "$md5" --sha256 "$sha256")
        [[ -n $ips ]] && command+=(--ips "$ips")
        [[ $tool == vnmini-fetch+blocks ]] && command+=(--blocks "$work/blocks")
        command+=("$1" "$work/out")
        ;;
    curl) command=(curl --silent --show-error --fail --output "$work/out" "$1") ;;
    aria2c)
        # One connection per source, pieces from 1 MiB on, so that every source is used.
        command=(aria2c --quiet=true --allow-overwrite=true --auto-file-renaming=false --file-allocation=none
            --split=$# --min-split-size=1M --dir="$work" --out=out "$@")
        ;;
    esac
}

# Runs one download and appends "MB/s CPU-seconds peak-RSS-MB seconds bytes-fetched-again" to
# $work/<scenario>.<tool>; the last is counted only with count_again=1 (it waits for the log)
# and is the bytes the sources sent beyond the file's size. vnmini-fetch checks both digests
# itself (exit 3); the others' output is checked here, and a wrong one is counted in
# $work/<scenario>.<tool>.wrong.
measure() {
    local scenario=$1 tool=$2
    shift 2
    clean_output
    local -a command
    command_for "$tool" "$@"
    local before again=0
    before=$(wc -l <"$request_log")
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "${command[@]}" >/dev/null 2>"$work/tool.err" ||
        { echo "$scenario $tool failed:" >&2; tail -n 5 "$work/tool.err" >&2; clean_output; return 0; }
    if [[ $tool != vnmini-fetch* ]]; then
        local actual
        actual=$(md5sum "$work/out" | cut -d' ' -f1)
        [[ $actual == "$md5" ]] ||
            { echo "$scenario $tool: wrong content" >&2; echo wrong >>"$work/$scenario.$tool.wrong"; clean_output; return 0; }
    fi
    clean_output
    ((${count_again:-0})) && again=$(fetched_again_since "$before")
    read -r real user system rss_kb <"$work/time"
    awk -v b="$size" -v r="$real" -v u="$user" -v s="$system" -v m="$rss_kb" -v a="$again" \
        'BEGIN { printf "%.1f %.2f %.1f %.3f %d\n", b / r / 1e6, u + s, m / 1024, r, a }' >>"$work/$scenario.$tool"
}

# Hashes the package alone with the digests vnmini-fetch checks, side by side on the two cores;
# appends the seconds to $work/<scenario>.hash.
measure_hash() {
    local start end
    start=$(date +%s.%N)
    openssl dgst -md5 "$package" >/dev/null &
    local md5_pid=$!
    openssl dgst -sha256 "$package" >/dev/null
    wait "$md5_pid"
    end=$(date +%s.%N)
    awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f\n", b - a }' >>"$work/$1.hash"
}

# Median of column $2 of file $1.
median() {
    [[ -s $1 ]] || { echo 0; return; }
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# Runs the tools of row_tools on one row, $runs times.
run_scenario() {
    local scenario=$1
    shift
    for _ in $(seq 1 "$runs"); do
        for tool in "${row_tools[@]}"; do
            measure "$scenario" "$tool" "$@"
        done
    done
}

report_scenario() {
    local scenario=$1 title=$2 reference=$3 reference_name=$4
    echo "($scenario) $title"
    printf '    %-19s %9s %8s %8s %9s %12s\n' tool MB/s s "CPU s" "RSS MB" "÷ $reference_name"
    for tool in "${row_tools[@]}"; do
        local file=$work/$scenario.$tool speed
        speed=$(median "$file" 1)
        awk -v t="$tool" -v s="$speed" -v w="$(median "$file" 4)" -v c="$(median "$file" 2)" \
            -v m="$(median "$file" 3)" -v r="$reference" \
            'BEGIN { printf "    %-19s %9.1f %8.2f %8.2f %9.1f %11.3f×\n", t, s, w, c, m, (r > 0 ? s / r : 0) }'
    done
}

# (e) next to (b): vnmini-fetch without and with the block list on honest sources, with it when
# the third source lies, each against the row before it; and how often aria2c ended with a
# wrong file with the liar among its sources.
report_lying() {
    echo "(e) $((size / mib)) MiB as in (b), the third source (127.0.0.3) lying on every block; fetched again:" \
        "bytes the sources sent beyond the file's size"
    printf '    %-36s %9s %8s %8s %16s %14s\n' row MB/s s "CPU s" "÷ row before" "fetched again"
    local row file reference=60
    for row in "b vnmini-fetch" "b vnmini-fetch+blocks" "e vnmini-fetch+blocks"; do
        file=$work/${row% *}.${row#* }
        [[ -s $file ]] || continue
        awk -v t="(${row% *}) ${row#* }" -v s="$(median "$file" 1)" -v w="$(median "$file" 4)" \
            -v c="$(median "$file" 2)" -v r="$reference" -v a="$(median "$file" 5)" -v b="$block_bytes" \
            'BEGIN { printf "    %-36s %9.1f %8.2f %8.2f %15.3f× %7.2f blocks\n", t, s, w, c, (r > 0 ? s / r : 0), a / b }'
        reference=$(median "$file" 1)
    done
    local wrong=0
    [[ -f $work/e.aria2c.wrong ]] && wrong=$(wc -l <"$work/e.aria2c.wrong")
    echo "    (e) aria2c: a wrong file in $wrong of $runs runs"
}

# Bytes of the package the sources sent after line $1 of the request log.
bytes_sent_since() {
    if [[ $server == nginx ]]; then
        tail -n +"$(($1 + 1))" "$request_log" | awk '$1 == "/tvinstaller.exe" { s += $3 } END { print s + 0 }'
        return
    fi
    tail -n +"$(($1 + 1))" "$request_log" | grep '"/tvinstaller.exe"' |
        sed -n 's/.*"bytes" *: *\([0-9]*\).*/\1/p' | awk '{ s += $1 } END { print s + 0 }'
}

# Bytes of the package the sources sent after line $1 of the request log beyond the file's size.
fetched_again_since() {
    sleep 1  # the servers log a cut response once they notice the closed connection
    echo $(($(bytes_sent_since "$1") - size))
}

# Starts the tool, kills it with SIGKILL after 3 s, runs it again to the end; appends the
# bytes fetched beyond the file's size to $work/d.<tool>.
measure_restart() {
    local tool=$1
    shift
    clean_output
    local -a command restart
    command_for "$tool" "$@"
    restart=("${command[@]}")
    # curl resumes only when asked to; aria2c continues from its control file by itself.
    [[ $tool == curl ]] && restart=(curl --continue-at - "${command[@]:1}")
    [[ $tool == aria2c ]] && restart+=(--continue=true)
    sleep 0.5
    local before
    before=$(wc -l <"$request_log")
    "${command[@]}" >/dev/null 2>"$work/tool.err" &
    local pid=$!
    sleep 3
    kill -9 "$pid" 2>/dev/null || true
    local status=0
    wait "$pid" 2>/dev/null || status=$?
    if ((status == 0)); then
        echo "d $tool: done before the kill, nothing to resume (the package is too small)" >&2
    else
        "${restart[@]}" >/dev/null 2>"$work/tool.err" || { echo "d $tool restart failed" >&2; tail -n 5 "$work/tool.err" >&2; }
    fi
    local actual
    actual=$(md5sum "$work/out" 2>/dev/null | cut -d' ' -f1)
    clean_output
    [[ $actual == "$md5" ]] || echo "d $tool: wrong content after the restart" >&2
    fetched_again_since "$before" >>"$work/d.$tool"
}

echo "vnmini-fetch: ${fetch:-not built}; $(curl --version | head -n 1 | cut -d' ' -f1-2); $(aria2c --version | head -n 1);" \
    "$(/usr/sbin/nginx -v 2>&1)"
echo "median of $runs runs each; load average before: $(cut -d' ' -f1-3 /proc/loadavg)"

for server in "${servers[@]}"; do
    rm -f "$work"/[abcde].* "$work"/scale*
    echo
    echo "=== against $server"
    start_deployment "$big_bytes"
    serve "$server"
    take_lock
    for _ in $(seq 1 "$runs"); do
        measure_hash a
    done
    row_tools=("${tools[@]}")
    run_scenario a "${urls[0]}"
    drop_lock
    reference=$(awk -v c="$(median "$work/a.curl" 4)" -v h="$(median "$work/a.hash" 1)" 'BEGIN { print (c > h ? c : h) }')
    echo "(a) references: curl -o alone $(median "$work/a.curl" 4) s," \
        "hashing alone (MD5 and SHA-256 side by side) $(median "$work/a.hash" 1) s"
    report_scenario a "$((big_bytes / mib)) MiB, one unthrottled source" \
        "$(awk -v b="$big_bytes" -v r="$reference" 'BEGIN { print b / r / 1e6 }')" "reference"
    [[ -n $fetch ]] && awk -v t="$(median "$work/a.vnmini-fetch" 4)" -v r="$reference" \
        'BEGIN { printf "    vnmini-fetch s ÷ max(curl, hashing) s = %.3f (target ≤ 1.1)\n", t / r }'

    start_deployment "$small_bytes"
    serve "$server"
    set_caps 20000000 20000000 20000000
    # (b) with the block list too, for (e) to compare with.
    row_tools=("${tools[@]}")
    [[ -n $fetch ]] && row_tools+=(vnmini-fetch+blocks)
    take_lock
    count_again=1 run_scenario b "${urls[@]}"
    drop_lock
    report_scenario b "$((small_bytes / mib)) MiB, three sources capped at 20 MB/s each" 60 "60 MB/s"
    row_tools=("${tools[@]}")
    set_caps 40000000 10000000 1000000
    take_lock
    run_scenario c "${urls[@]}"
    drop_lock
    report_scenario c "$((small_bytes / mib)) MiB, three sources capped at 40, 10 and 1 MB/s" 51 "51 MB/s"

    set_caps 20000000 20000000 20000000
    take_lock
    for _ in $(seq 1 "$runs"); do
        for tool in "${tools[@]}"; do
            measure_restart "$tool" "${urls[@]}"
        done
    done
    drop_lock
    echo "(d) $((small_bytes / mib)) MiB as in (b), SIGKILL after 3 s, restarted: bytes fetched again"
    for tool in "${tools[@]}"; do
        again=$(median "$work/d.$tool" 1)
        awk -v t="$tool" -v a="$again" -v b="$block_bytes" \
            'BEGIN { printf "    %-19s %12d bytes = %6.2f MiB = %5.2f blocks\n", t, a, a / 1048576, a / b }'
    done

    # (e): only vnmini-fetch has a block list to tell the liar by; aria2c shows what happens
    # without one, curl asks only the first, honest source.
    set_caps 20000000 20000000 20000000 lie
    row_tools=(aria2c)
    [[ -n $fetch ]] && row_tools=(vnmini-fetch+blocks aria2c)
    take_lock
    count_again=1 run_scenario e "${urls[@]}"
    drop_lock
    report_lying
    set_caps 0 0 0
    rm -f "$work/lying.exe"

    [[ -n $fetch ]] && ((${#scaling[@]} > 0)) || continue
    echo "scaling: vnmini-fetch, unthrottled"
    printf '    %9s %8s %10s %9s %10s %9s\n' MiB sources "s/GiB" "RSS MB" "CPU s/GiB" "MB/s"
    for scale_mib in "${scaling[@]}"; do
        start_deployment $((scale_mib * mib))
        serve "$server"
        take_lock
        for sources in 1 3; do
            rm -f "$work/scale.vnmini-fetch"
            for _ in $(seq 1 "$runs"); do
                measure scale vnmini-fetch "${urls[@]:0:$sources}"
            done
            awk -v n="$scale_mib" -v k="$sources" -v w="$(median "$work/scale.vnmini-fetch" 4)" \
                -v m="$(median "$work/scale.vnmini-fetch" 3)" -v c="$(median "$work/scale.vnmini-fetch" 2)" \
                -v s="$(median "$work/scale.vnmini-fetch" 1)" \
                'BEGIN { g = n / 1024; printf "    %9d %8d %10.3f %9.1f %10.3f %9.1f\n", n, k, w / g, m, c / g, s }'
        done
        drop_lock
        bench_stop_deployment
    done
    stop_nginx
done
