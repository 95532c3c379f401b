# The local deployment for the benchmark scripts: started on free ports, stopped by its PID.
# Sourced; needs $build (the build directory) and $work (a scratch directory) set.

bench_deployment_pid=

bench_stop_deployment() {
    if [[ -n $bench_deployment_pid ]]; then
        kill "$bench_deployment_pid" 2>/dev/null || true
        wait "$bench_deployment_pid" 2>/dev/null || true
        bench_deployment_pid=
    fi
}

# Starts a fresh deployment (further arguments go to it) and waits for the line it prints,
# which it leaves in $bench_deployment_info; exits with its error output when it cannot start.
bench_start_deployment() {
    bench_stop_deployment
    rm -rf "$work/deployment"
    : >"$work/info.json"
    "$build/tools/deployment/vnmini-deployment" --http_port=0 --https_port=0 --log_port=0 --control_port=0 \
        --dns_port=0 --work_dir="$work/deployment" "$@" >"$work/info.json" 2>"$work/deployment.err" &
    bench_deployment_pid=$!
    for _ in $(seq 1 1200); do
        [[ -s $work/info.json ]] && break
        kill -0 "$bench_deployment_pid" 2>/dev/null || { cat "$work/deployment.err" >&2; exit 1; }
        sleep 0.1
    done
    bench_deployment_info=$(head -n 1 "$work/info.json")
}
