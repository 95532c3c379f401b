#!/usr/bin/env bash
# The installer's whole road, timed from outside: a click on the install button of a real
# window (Xvfb, XTest) until the launcher has started, against the local deployment with its
# default 32 MiB package and no rate limits. Per run, in milliseconds from the click:
#
#   config     the install configuration answered   (deployment request log, `ms`)
#   download   the package's last byte sent          (deployment request log, `ms`)
#   package    the package installer started         (its run record line appears)
#   launcher   the launcher started                  (its run record line appears) = total
#
# and the total less the window's finishing animation (nominally 10 s: the install-phase
# counter runs 0 to 900 at 9 per 100 ms tick once the package is installed). Prints a table of
# the runs and their medians. Target: total <= 3 s.
#
# Then the silent install (`-h`, no window), timed from the program's start: the same marks and
# the time from the package installer's start to the launcher's, which holds the package run
# and whatever the installer waits for after it. Target: at most 0.5 s beyond the package run.
#
#     bench/installer/run.sh [build directory] [runs] [deployment option ...]
#
# (for example `--mirrors=3`, which leaves a spare address the installer is given unanswered)
#
# Needs vnminiinstall, vnmini-deployment, tvinstaller, TovikLauncher and vnmini-xdrive built
# (scripts/demo.sh builds them), Xvfb, xdotool, curl and python3.
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
build=$(realpath -m "${1:-$repo/build}")
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
animation_ms=10000

source "$repo/scripts/demo-support.sh"
trap vnmini_demo_stop_all EXIT
trap 'exit 130' INT TERM
vnmini_demo_xdrive="$build/tools/xdrive/vnmini-xdrive"
for program in src/vnminiinstall tools/deployment/vnmini-deployment tools/samplepackage/tvinstaller.exe \
  tools/samplepackage/TovikLauncher.exe tools/xdrive/vnmini-xdrive; do
  [ -x "$build/$program" ] || vnmini_demo_fail "$build/$program is not built"
done

work="$build/bench-installer"
rm -rf "$work"
mkdir -p "$work"
vnmini_demo_start_deployment "$build/tools/deployment/vnmini-deployment" "$work/deployment" \
  --package="$build/tools/samplepackage/tvinstaller.exe" "$@"
requests="$work/deployment/requests.jsonl"
vnmini_demo_start_xvfb "$work"

# The request log counts milliseconds from the deployment's start: one request of our own at a
# known wall-clock time ties that count to the clock the clicks are timed on.
clock_offset=$(python3 - "$requests" "$(vnmini_demo_json "$vnmini_demo_info" http_port)" <<'PY'
import json, sys, time, urllib.error, urllib.request
requests, port = sys.argv[1], sys.argv[2]
before = time.time_ns() // 1_000_000
direct = urllib.request.build_opener(urllib.request.ProxyHandler({}))
try:
    direct.open(f"http://127.0.0.1:{port}/bench-clock", timeout=10).read()
except urllib.error.HTTPError:
    pass
after = time.time_ns() // 1_000_000
for _ in range(100):
    for line in open(requests, encoding="utf-8"):
        entry = json.loads(line)
        if entry.get("path") == "/bench-clock":
            print((before + after) // 2 - entry["ms"])
            sys.exit(0)
    time.sleep(0.05)
PY
)
[ -n "$clock_offset" ] || vnmini_demo_fail "the deployment did not log the clock request"

# Starts the road and watches the run record until the launcher has started; prints the start
# and the two package starts (wall ms). `click X Y`: a click at (x, y) in the shown window
# starts it ("click"); `silent LOGFILE`: the installer started with -h ("start").
start_and_watch() {
  python3 - "$vnmini_demo_xdrive" "$vnmini_demo_installer" "$VNMINI_SAMPLE_RECORD" "$@" <<'PY'
import json, os, subprocess, sys, time
xdrive, installer, record, mode = sys.argv[1:5]
now = lambda: time.time_ns() // 1_000_000
process = None
if mode == "click":
    subprocess.run([xdrive, "click", sys.argv[5], sys.argv[6]], check=True)
    # The tool sends the click just before it ends, after loading and connecting.
    start = now()
else:
    log = open(sys.argv[5], "w")
    start = now()
    process = subprocess.Popen([installer, "-h"], stdout=log, stderr=log)
seen = {}
deadline = start + 120_000
while "TovikLauncher.exe" not in seen and now() < deadline:
    with open(record, encoding="utf-8") as runs:
        for line in runs:
            name = os.path.basename(json.loads(line)["program"])
            seen.setdefault(name, now())
    time.sleep(0.005)
if process is not None and process.wait(timeout=120) != 0:
    sys.exit(f"the silent installer exited with status {process.returncode}")
print(json.dumps({mode if mode == "click" else "start": start, "package": seen.get("tvinstaller.exe"),
                  "launcher": seen.get("TovikLauncher.exe")}))
PY
}

# Prints the configuration answer and the last package byte from the request log's lines from
# $1 on, and the run's marks of $2, each in ms since its "click" (or "start").
request_marks() {
  python3 - "$requests" "$1" "$clock_offset" "$2" <<'PY'
import json, sys
requests, first_line, offset, times = sys.argv[1], int(sys.argv[2]), int(sys.argv[3]), json.loads(sys.argv[4])
config, download = [], []
for number, line in enumerate(open(requests, encoding="utf-8"), 1):
    entry = json.loads(line)
    if number < first_line or entry.get("status") not in (200, 206):
        continue
    if entry.get("path") == "/tvminiinstall.txt":
        config.append(entry["ms"] + offset)
    elif entry.get("path") == "/tvinstaller.exe":
        download.append(entry["ms"] + offset)
click = times.get("click", times.get("start"))
since = lambda t: None if t is None else t - click
print(json.dumps({"config": since(min(config, default=None)), "download": since(max(download, default=None)),
                  "package": since(times["package"]), "launcher": since(times["launcher"])}))
PY
}

results="$work/runs.jsonl"
: >"$results"
for run in $(seq "$runs"); do
  vnmini_demo_prepare_area "$work/run-$run" "$build/src/vnminiinstall"
  vnmini_demo_start_installer "$work/run-$run/installer.out"
  vnmini_demo_await_window 30 "$VNMINI_DEMO_WELCOME_HEIGHT" || vnmini_demo_fail "run $run: the installer window did not appear"
  sleep 1
  first_line=$(($(wc -l <"$requests") + 1))
  times=$(start_and_watch click $((X + VNMINI_DEMO_INSTALL_X)) $((Y + VNMINI_DEMO_INSTALL_Y)))
  status=0
  wait "$vnmini_demo_installer_pid" || status=$?
  [ "$status" = 0 ] || vnmini_demo_fail "run $run: the installer exited with status $status"
  request_marks "$first_line" "$times" >>"$results"
  echo "run $run: $(tail -1 "$results")"
done


silent_results="$work/silent.jsonl"
: >"$silent_results"
for run in $(seq "$runs"); do
  vnmini_demo_prepare_area "$work/silent-$run" "$build/src/vnminiinstall"
  first_line=$(($(wc -l <"$requests") + 1))
  times=$(start_and_watch silent "$work/silent-$run/installer.out") || vnmini_demo_fail "silent run $run failed"
  request_marks "$first_line" "$times" >>"$silent_results"
  echo "silent run $run: $(tail -1 "$silent_results")"
done

python3 - "$results" "$animation_ms" "$silent_results" <<'PY'
import json, statistics, sys
rows = [json.loads(line) for line in open(sys.argv[1], encoding="utf-8")]
animation = int(sys.argv[2])
difference = lambda a, b: None if a is None or b is None else a - b
for row in rows:
    row["after"] = difference(row["launcher"], row["download"])
    row["less"] = difference(row["launcher"], animation)
columns = [("config", "click → configuration answered"), ("download", "click → download done"),
           ("package", "click → package installer started"), ("launcher", "click → launcher started (total)"),
           ("after", "download done → launcher started"), ("less", f"total − {animation / 1000:g} s animation")]
cell = lambda v: "—" if v is None else str(v)

def table(rows, columns):
    print()
    print("| ms | " + " | ".join(f"run {i}" for i in range(1, len(rows) + 1)) + " | median |")
    print("|---" * (len(rows) + 2) + "|")
    for key, title in columns:
        values = [row[key] for row in rows]
        present = [v for v in values if v is not None]
        median = round(statistics.median(present)) if present else None
        print(f"| {title} | " + " | ".join(cell(v) for v in values) + f" | {cell(median)} |")

table(rows, columns)
silent = [json.loads(line) for line in open(sys.argv[3], encoding="utf-8")]
for row in silent:
    row["after"] = difference(row["launcher"], row["package"])
print()
print("Silent (`-h`):")
table(silent, [("config", "start → configuration answered"), ("download", "start → download done"),
               ("package", "start → package installer started"), ("launcher", "start → launcher started (total)"),
               ("after", "package installer started → launcher started")])
PY
