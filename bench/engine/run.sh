#!/usr/bin/env bash
# Download engine benchmark: vnmini-fetch against aria2c and `curl -o` on one local deployment,
# in the same run, each figure the median of several runs.
#
#   (a) 1 GiB from one unthrottled source;
#   (b) 256 MiB from three sources capped at 20 MB/s each (source_rate_limit);
#   (c) 256 MiB from three sources capped at 40, 10 and 1 MB/s;
#   (d) the (b) download killed with SIGKILL after 3 s and restarted: the bytes the sources
#       sent beyond the file's size (from the deployment's request log).
#
# MB/s is 10^6 bytes per wall-clock second; CPU seconds are user + system; peak RSS is the
# maximum resident set size (/usr/bin/time). Targets for vnmini-fetch: (a) at least curl's
# throughput, (b) 97 % and (c) 95 % of the sum of the caps, (d) at most 3 blocks (3.75 MiB)
# fetched again, and a peak RSS of 25 MB at most.
#
#     bench/engine/run.sh [build directory] [runs] [MiB of (a)] [MiB of (b) to (d)]
#
# (smaller sizes only for trying the script out: the figures above need the defaults)
#
# Needs vnmini-deployment built; vnmini-fetch is taken from the build directory (or
# $VNMINI_FETCH) and skipped with a note when it is not built yet. Installs aria2 (and time)
# when missing.
set -euo pipefail

build=${1:-build}
runs=${2:-3}
mib=1048576
big_bytes=$((${3:-1024} * mib))
small_bytes=$((${4:-256} * mib))
block_bytes=1310720

install_missing() {
    local missing=()
    command -v aria2c >/dev/null || missing+=(aria2)
    [[ -x /usr/bin/time ]] || missing+=(time)
    command -v curl >/dev/null || missing+=(curl)
    ((${#missing[@]} == 0)) && return
    local sudo=
    [[ $(id -u) == 0 ]] || sudo=sudo
    $sudo apt-get install -y --no-install-recommends "${missing[@]}" >/dev/null
}
install_missing

fetch=${VNMINI_FETCH:-$(find "$build" -name vnmini-fetch -type f -perm -u+x 2>/dev/null | head -n 1)}
tools=(curl aria2c)
if [[ -n $fetch ]]; then
    tools=(vnmini-fetch curl aria2c)
else
    echo "note: vnmini-fetch is not built in $build; measuring curl and aria2c only" >&2
fi

work=$(mktemp -d)
source "$(dirname "$0")/../deployment.sh"
cleanup() {
    bench_stop_deployment
    rm -rf "$work"
}
trap cleanup EXIT

json_string() { sed -n "s/.*\"$1\" *: *\"\\([^\"]*\\)\".*/\\1/p" <<<"$info" | head -n 1; }

# Starts a deployment serving a package of $1 bytes and reads what it printed.
start_deployment() {
    bench_start_deployment --package_size="$1"
    info=$bench_deployment_info
    size=$1
    md5=$(sed -n 's/.*"md5" *: *"\([0-9a-f]*\)".*/\1/p' <<<"$info")
    control=$(json_string control)
    request_log=$(json_string request_log)
    port=$(sed -n 's/.*"http_port" *: *\([0-9]*\).*/\1/p' <<<"$info")
    # By address, so that every tool resolves nothing: 127.0.0.1 is the download host,
    # 127.0.0.2 and 127.0.0.3 the first two mirrors.
    urls=("http://127.0.0.1:$port/tvinstaller.exe" "http://127.0.0.2:$port/tvinstaller.exe"
          "http://127.0.0.3:$port/tvinstaller.exe")
}

# Caps the download host and the first two mirrors at the given bytes per second (0: none).
set_caps() {
    local body
    body=$(printf '{"sources": {"download": %s, "mirror1": %s, "mirror2": %s}}' \
        "$(cap_switch "$1")" "$(cap_switch "$2")" "$(cap_switch "$3")")
    curl --silent --show-error --fail --output /dev/null --data "$body" "$control"
}
cap_switch() { if (($1 > 0)); then printf '{"source_rate_limit": %d}' "$1"; else printf '{}'; fi; }

clean_output() { rm -rf "$work/out" "$work/out".* "$work/out.aria2"; }

# Sets `command` to the command line of one tool for the sources given as arguments (the first
# is the URL).
command_for() {
    local tool=$1
    shift
    case $tool in
    vnmini-fetch)
        local ips= url
        for url in "${@:2}"; do
            url=${url#http://}
            ips+="${ips:+;}${url%%:*}"
        done
        command=("$fetch" --size "$size" --md5 "$md5")
        [[ -n $ips ]] && command+=(--ips "$ips")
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

# Runs one download and appends "MB/s CPU-seconds peak-RSS-MB" to $work/<scenario>.<tool>.
measure() {
    local scenario=$1 tool=$2
    shift 2
    clean_output
    local -a command
    command_for "$tool" "$@"
    /usr/bin/time -f '%e %U %S %M' -o "$work/time" "${command[@]}" >/dev/null 2>"$work/tool.err" ||
        { echo "$scenario $tool failed:" >&2; tail -n 5 "$work/tool.err" >&2; clean_output; return 0; }
    local actual
    actual=$(md5sum "$work/out" | cut -d' ' -f1)
    clean_output
    [[ $actual == "$md5" ]] || { echo "$scenario $tool: wrong content" >&2; return 0; }
    read -r real user system rss_kb <"$work/time"
    awk -v b="$size" -v r="$real" -v u="$user" -v s="$system" -v m="$rss_kb" \
        'BEGIN { printf "%.1f %.2f %.1f\n", b / r / 1e6, u + s, m / 1024 }' >>"$work/$scenario.$tool"
}

# Median of column $2 of file $1.
median() {
    [[ -s $1 ]] || { echo 0; return; }
    awk -v c="$2" '{ print $c }' "$1" | sort -n | awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

run_scenario() {
    local scenario=$1
    shift
    for _ in $(seq 1 "$runs"); do
        for tool in "${tools[@]}"; do
            measure "$scenario" "$tool" "$@"
        done
    done
}

report_scenario() {
    local scenario=$1 title=$2 reference=$3 reference_name=$4
    echo "($scenario) $title"
    printf '    %-13s %9s %8s %9s %12s\n' tool MB/s "CPU s" "RSS MB" "÷ $reference_name"
    for tool in "${tools[@]}"; do
        local file=$work/$scenario.$tool speed
        speed=$(median "$file" 1)
        awk -v t="$tool" -v s="$speed" -v c="$(median "$file" 2)" -v m="$(median "$file" 3)" -v r="$reference" \
            'BEGIN { printf "    %-13s %9.1f %8.2f %9.1f %11.2f×\n", t, s, c, m, (r > 0 ? s / r : 0) }'
    done
}

# Bytes of the package the sources sent after line $1 of the request log.
bytes_sent_since() {
    tail -n +"$(($1 + 1))" "$request_log" | grep '"/tvinstaller.exe"' |
        sed -n 's/.*"bytes" *: *\([0-9]*\).*/\1/p' | awk '{ s += $1 } END { print s + 0 }'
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
    wait "$pid" 2>/dev/null || true
    "${restart[@]}" >/dev/null 2>"$work/tool.err" || { echo "d $tool restart failed" >&2; tail -n 5 "$work/tool.err" >&2; }
    local actual
    actual=$(md5sum "$work/out" 2>/dev/null | cut -d' ' -f1)
    clean_output
    [[ $actual == "$md5" ]] || echo "d $tool: wrong content after the restart" >&2
    sleep 1  # the servers log a cut response once they notice the closed connection
    echo $(($(bytes_sent_since "$before") - size)) >>"$work/d.$tool"
}

echo "vnmini-fetch: ${fetch:-not built}; $(curl --version | head -n 1 | cut -d' ' -f1-2); $(aria2c --version | head -n 1)"
echo "median of $runs runs each"

start_deployment "$big_bytes"
run_scenario a "${urls[0]}"
curl_a=$(median "$work/a.curl" 1)
report_scenario a "$((big_bytes / mib)) MiB, one unthrottled source" "$curl_a" curl

start_deployment "$small_bytes"
set_caps 20000000 20000000 20000000
run_scenario b "${urls[@]}"
report_scenario b "$((small_bytes / mib)) MiB, three sources capped at 20 MB/s each" 60 "60 MB/s"
set_caps 40000000 10000000 1000000
run_scenario c "${urls[@]}"
report_scenario c "$((small_bytes / mib)) MiB, three sources capped at 40, 10 and 1 MB/s" 51 "51 MB/s"

set_caps 20000000 20000000 20000000
for _ in $(seq 1 "$runs"); do
    for tool in "${tools[@]}"; do
        measure_restart "$tool" "${urls[@]}"
    done
done
echo "(d) $((small_bytes / mib)) MiB as in (b), SIGKILL after 3 s, restarted: bytes fetched again"
for tool in "${tools[@]}"; do
    again=$(median "$work/d.$tool" 1)
    awk -v t="$tool" -v a="$again" -v b="$block_bytes" \
        'BEGIN { printf "    %-13s %12d bytes = %6.2f MiB = %5.2f blocks\n", t, a, a / 1048576, a / b }'
done
