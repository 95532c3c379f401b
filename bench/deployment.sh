# The local deployment for the benchmark scripts: started on free ports, stopped by its PID.
# Sourced; needs $build (the build directory) and $work (a scratch directory) set.

bench_deployment_pid=

# Stops the process whose PID the variable named $1 holds (one of this script's children) and
# empties the variable; nothing when it is empty.
bench_stop_pid_in() {
    local name=$1
    [[ -n ${!name} ]] || return 0
    kill "${!name}" 2>/dev/null || true
    wait "${!name}" 2>/dev/null || true
    printf -v "$name" ''
}

bench_stop_deployment() {
    bench_stop_pid_in bench_deployment_pid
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
