# Pieces shared by scripts/demo.sh and bench/installer/run.sh: the local deployment, a demo
# area with its own drives and home, an Xvfb of our own, and the installer window found and
# clicked from outside. Sourced; every process started here is remembered by PID and ended by
# vnmini_demo_stop_all (both callers trap it on EXIT).

# The window's caption is "安装Quellan4电脑版"; the search looks for its ASCII part, since xdotool
# reads the legacy WM_NAME property, which holds the caption's UTF-8 bytes as Latin-1 text.
VNMINI_DEMO_CAPTION='Quellan4'
# Window coordinates of the controls the demo clicks (centres, at scale 1).
VNMINI_DEMO_INSTALL_X=270       # btn_install at (104,235), 332×57
VNMINI_DEMO_INSTALL_Y=263
VNMINI_DEMO_FREE_X=482          # btn_free at (444,2), 77×15, in the 30-pixel bottom row
VNMINI_DEMO_FREE_FROM_BOTTOM=21
VNMINI_DEMO_WELCOME_HEIGHT=355
VNMINI_DEMO_PANEL_HEIGHT=80
VNMINI_DEMO_SHRINK_ON_INSTALL=36

vnmini_demo_pids=()

vnmini_demo_fail() {
  echo "demo: $*" >&2
  exit 1
}

# Ends every process started through these functions, newest first, by its PID.
vnmini_demo_stop_all() {
  local index pid
  for ((index = ${#vnmini_demo_pids[@]} - 1; index >= 0; index--)); do
    pid=${vnmini_demo_pids[index]}
    kill -0 "$pid" 2>/dev/null || continue
    kill -TERM "$pid" 2>/dev/null || true
    for _ in $(seq 50); do
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    kill -KILL "$pid" 2>/dev/null || true
    wait "$pid" 2>/dev/null || true
  done
  vnmini_demo_pids=()
}

vnmini_demo_now_ms() {
  echo $(($(date +%s%N) / 1000000))
}

# Prints the value at a path of keys in a JSON file: vnmini_demo_json FILE log url
vnmini_demo_json() {
  python3 - "$@" <<'PY'
import json, sys
value = json.loads(open(sys.argv[1], encoding="utf-8").readline())
for key in sys.argv[2:]:
    value = value[int(key)] if isinstance(value, list) else value[key]
print(";".join(map(str, value)) if isinstance(value, list) else value)
PY
}

# Starts the local deployment with its work directory in DIR, on the default ports when they
# are free and on free ports otherwise; sets vnmini_demo_info (the printed JSON line's file) and
# vnmini_demo_default_ports (1 or 0). Extra arguments go to the deployment.
vnmini_demo_start_deployment() {
  local program=$1 dir=$2
  shift 2
  local attempt
  for attempt in default free; do
    local ports=()
    [ "$attempt" = free ] && ports=(--http_port=0 --https_port=0 --log_port=0 --control_port=0 --dns_port=0)
    rm -rf "$dir"
    mkdir -p "$dir"
    "$program" --work_dir="$dir" "${ports[@]}" "$@" >"$dir.out" 2>"$dir.err" &
    local pid=$!
    vnmini_demo_pids+=("$pid")
    for _ in $(seq 300); do
      [ -s "$dir.out" ] && break
      kill -0 "$pid" 2>/dev/null || break
      sleep 0.1
    done
    if [ -s "$dir.out" ]; then
      vnmini_demo_info="$dir.out"
      vnmini_demo_default_ports=$([ "$attempt" = default ] && echo 1 || echo 0)
      return 0
    fi
    kill -0 "$pid" 2>/dev/null && vnmini_demo_fail "the local deployment did not start within 30 s (see $dir.err)"
    [ "$attempt" = default ] && echo "demo: default ports busy ($(head -c 200 "$dir.err")); using free ports" >&2
  done
  vnmini_demo_fail "the local deployment cannot start: $(cat "$dir.err")"
}

# Lays out a fresh demo area in DIR: drives C: and D:, the program's home, the installer copied
# to C:\Downloads with its settings file beside it. Sets vnmini_demo_installer and exports the
# environment the installer and the sample programs read.
vnmini_demo_prepare_area() {
  local dir=$1 installer=$2
  mkdir -p "$dir/drives/C/Downloads" "$dir/drives/D" "$dir/home"
  vnmini_demo_installer="$dir/drives/C/Downloads/vnminiinstall"
  cp "$installer" "$vnmini_demo_installer"
  {
    printf '[Debug]\nLog=1\n'
    if [ "$vnmini_demo_default_ports" != 1 ]; then
      printf '\n[Deployment]\n'
      printf 'ConfigUrls=%s\n' "$(vnmini_demo_json "$vnmini_demo_info" config_urls)"
      printf 'LogUrl=%s\n' "$(vnmini_demo_json "$vnmini_demo_info" log url)"
      printf 'DnsPort=%s\n' "$(vnmini_demo_json "$vnmini_demo_info" dns port)"
    fi
  } >"$dir/drives/C/Downloads/vnminiinstall.ini"
  export VNMINI_DRIVES="C=$dir/drives/C;D=$dir/drives/D"
  export VNMINI_HOME="$dir/home"
  export VNMINI_SAMPLE_RECORD="$dir/runs.jsonl"
  : >"$VNMINI_SAMPLE_RECORD"
}

# Starts an Xvfb of our own on a display number it picks itself, and points DISPLAY at it.
vnmini_demo_start_xvfb() {
  local dir=$1 size=${2:-640x560}
  local number_file="$dir/xvfb.display"
  : >"$number_file"
  Xvfb -displayfd 9 -screen 0 "${size}x24" -nolisten tcp 9>"$number_file" 2>"$dir/xvfb.err" &
  local pid=$!
  vnmini_demo_pids+=("$pid")
  for _ in $(seq 100); do
    [ -s "$number_file" ] && break
    kill -0 "$pid" 2>/dev/null || vnmini_demo_fail "Xvfb did not start: $(tail -3 "$dir/xvfb.err")"
    sleep 0.1
  done
  [ -s "$number_file" ] || vnmini_demo_fail "Xvfb gave no display number within 10 s"
  export DISPLAY=":$(tr -dc '0-9' <"$number_file")"
  export VNMINI_DISPLAY=x11 VNMINI_SCALE=1
}

# Starts the installer with its output in LOGFILE; sets vnmini_demo_installer_pid.
vnmini_demo_start_installer() {
  local logfile=$1
  shift
  "$vnmini_demo_installer" "$@" >"$logfile" 2>&1 &
  vnmini_demo_installer_pid=$!
  vnmini_demo_pids+=("$vnmini_demo_installer_pid")
}

# Sets WINDOW X Y WIDTH HEIGHT of the visible installer window; fails when there is none.
vnmini_demo_window() {
  local id
  id=$(xdotool search --onlyvisible --name "$VNMINI_DEMO_CAPTION" 2>/dev/null | head -1) || return 1
  [ -n "$id" ] || return 1
  eval "$(xdotool getwindowgeometry --shell "$id")"
}

# Waits up to SECONDS for the installer window, with HEIGHT when given.
vnmini_demo_await_window() {
  local seconds=$1 height=${2:-}
  local deadline=$(($(vnmini_demo_now_ms) + seconds * 1000))
  while [ "$(vnmini_demo_now_ms)" -lt "$deadline" ]; do
    kill -0 "$vnmini_demo_installer_pid" 2>/dev/null || return 1
    if vnmini_demo_window && { [ -z "$height" ] || [ "$HEIGHT" = "$height" ]; }; then
      return 0
    fi
    sleep 0.05
  done
  return 1
}

# Clicks a point given in window coordinates of the installer window.
vnmini_demo_click() {
  vnmini_demo_window || vnmini_demo_fail "the installer window is gone"
  "$vnmini_demo_xdrive" click $((X + $1)) $((Y + $2)) || vnmini_demo_fail "the click did not reach the X server"
}

# Prints the first run of the launcher in the sample programs' run record as two lines: the
# launcher's host path, then its command line. Fails when the launcher has not run.
vnmini_demo_launcher_run() {
  python3 - "$VNMINI_SAMPLE_RECORD" <<'PY'
import json, os, shlex, sys
for line in open(sys.argv[1], encoding="utf-8"):
    run = json.loads(line)
    if os.path.basename(run["program"]) == "TovikLauncher.exe":
        print(run["program"])
        print(shlex.join([run["program"]] + run["args"]))
        sys.exit(0)
sys.exit(1)
PY
}
