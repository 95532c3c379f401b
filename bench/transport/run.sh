#!/usr/bin/env bash
# Transport benchmark: one large GET from an unthrottled local mirror (127.0.0.2) into a file,
# through the download transport (manager, workshop, curl request object, file sink) and
# through `curl -o`, alternately, in the same run against the same deployment. Prints MB/s
# (10^6 bytes per second of wall time) and CPU seconds (user + system) of each run, then the
# transport's best throughput as a share of curl's best.
#
#     bench/transport/run.sh [build directory] [package MiB] [rounds]
#
# Needs the targets transport_bench and vnmini-deployment built in the build directory.
set -euo pipefail

build=${1:-build}
size_mib=${2:-512}
rounds=${3:-3}
bytes=$((size_mib * 1048576))

work=$(mktemp -d)
source "$(dirname "$0")/../deployment.sh"
cleanup() {
    bench_stop_deployment
    rm -rf "$work"
}
trap cleanup EXIT

bench_start_deployment --package_size="$bytes"
info=$bench_deployment_info
url=$(sed -n 's/.*"mirror1" *: *"\([^"]*\)".*/\1/p' <<<"$info")/tvinstaller.exe
md5=$(sed -n 's/.*"md5" *: *"\([0-9a-f]*\)".*/\1/p' <<<"$info")

# Runs one download into $work/out and appends "MB/s CPU-seconds" to the named result file.
measure() {
    local name=$1
    shift
    local TIMEFORMAT='%R %U %S'
    { time "$@" >/dev/null 2>"$work/$name.err"; } 2>"$work/time" || { cat "$work/$name.err" >&2; exit 1; }
    local actual
    actual=$(md5sum "$work/out" | cut -d' ' -f1)
    rm -f "$work/out"
    [[ $actual == "$md5" ]] || { echo "$name: wrong content" >&2; exit 1; }
    read -r real user system <"$work/time"
    awk -v b="$bytes" -v r="$real" -v u="$user" -v s="$system" -v n="$name" \
        'BEGIN { printf "%-10s %10.1f MB/s %8.2f CPU s\n", n, b / r / 1e6, u + s }' | tee -a "$work/$name.results"
}

echo "GET $url ($size_mib MiB), $rounds rounds"
for _ in $(seq 1 "$rounds"); do
    measure transport "$build/bench/transport/transport_bench" "$url" "$work/out"
    measure curl curl --silent --show-error --fail --output "$work/out" "$url"
done

best() { sort -k2 -n -r "$work/$1.results" | head -n 1 | awk '{ print $2 }'; }
awk -v t="$(best transport)" -v c="$(best curl)" \
    'BEGIN { printf "best: transport %.1f MB/s, curl %.1f MB/s, transport/curl %.0f %%\n", t, c, 100 * t / c }'
