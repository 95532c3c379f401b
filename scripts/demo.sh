#!/usr/bin/env bash
# The installer from start to finish against the local deployment. Installs what is missing,
# builds the programs it needs, starts the deployment, lays out a fresh demo area and runs the
# installer: in a window for you to click when a display answers, otherwise (or with --auto)
# under an Xvfb of its own with clicks sent through the X server and screenshots along the way.
# Prints where the launcher was installed and how it was started; exits non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
repo=$(pwd)

usage() {
  cat <<'EOF'
usage: scripts/demo.sh [--auto] [--attack] [--rate BYTES] [--timeout SECONDS] [--no-build]
  --auto             drive the installer under Xvfb and take screenshots, even when a display answers
  --attack           every configuration path lies (a changed byte, another key, an expired answer):
                     the installer refuses to install and says so (screenshot attack.png)
  --rate BYTES       cap each download source at BYTES per second (default 2000000, 0: no cap),
                     so that the progress page can be seen
  --timeout SECONDS  give up on an automatic run after this long (default 120)
  --no-build         use the programs already built (no package installation, no build)
Environment: VNMINI_BUILD_DIR (default build), VNMINI_DEMO_DIR (default <build dir>/demo).
EOF
}

auto=0
attack=0
rate=2000000
timeout=120
build=1
while [ $# -gt 0 ]; do
  case $1 in
    --auto) auto=1 ;;
    --attack) attack=1 ;;
    --rate) rate=${2:?--rate needs a value}; shift ;;
    --timeout) timeout=${2:?--timeout needs a value}; shift ;;
    --no-build) build=0 ;;
    -h|--help) usage; exit 0 ;;
    *) usage >&2; exit 2 ;;
  esac
  shift
done

source scripts/demo-support.sh
trap vnmini_demo_stop_all EXIT
trap 'exit 130' INT TERM

build_dir=$(realpath -m "${VNMINI_BUILD_DIR:-build}")
demo=$(realpath -m "${VNMINI_DEMO_DIR:-$build_dir/demo}")
if [ "$build" = 1 ]; then
  source scripts/packages.sh
  vnmini_install_packages
  cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build "$build_dir" --target vnminiinstall vnmini-deployment tvinstaller TovikLauncher vnelog-dump vnmini-xdrive
fi
vnmini_demo_xdrive="$build_dir/tools/xdrive/vnmini-xdrive"

if [ "$auto" = 0 ] && { [ -z "${DISPLAY:-}" ] || ! xdotool getdisplaygeometry >/dev/null 2>&1; }; then
  echo "demo: no display answers${DISPLAY:+ on $DISPLAY}; running under Xvfb with automatic clicks"
  auto=1
fi

rm -rf "$demo"
mkdir -p "$demo"
vnmini_demo_start_deployment "$build_dir/tools/deployment/vnmini-deployment" "$demo/deployment" \
  --package="$build_dir/tools/samplepackage/tvinstaller.exe"
# Every source the deployment names gets the cap, however many mirrors it started: one left
# uncapped serves the whole package before the progress picture is taken. With --attack every
# configuration path lies besides.
switches=$(python3 - "$vnmini_demo_info" "$rate" "$attack" <<'PY'
import json, sys
info = json.loads(open(sys.argv[1], encoding="utf-8").readline())
rate, attack = int(sys.argv[2]), sys.argv[3] == "1"
sources = {name: {"source_rate_limit": rate} if rate else {} for name in info["sources"]}
if attack:
    for name, lie in (("update-https", "foreign_key"), ("update", "tamper"), ("update2", "expired")):
        sources[name]["config_attack"] = lie
print(json.dumps({"sources": {name: switches for name, switches in sources.items() if switches}}))
PY
)
curl -sf -X POST --data-binary "$switches" "$(vnmini_demo_json "$vnmini_demo_info" control)" >/dev/null ||
  vnmini_demo_fail "cannot set the deployment's switches"
echo "local deployment: $(vnmini_demo_json "$vnmini_demo_info" config_urls | tr ';' ' ')"
echo "  package $(vnmini_demo_json "$vnmini_demo_info" package size) bytes$([ "$rate" != 0 ] && echo ", each source capped at $rate bytes/s"), request log $demo/deployment/requests.jsonl"
vnmini_demo_prepare_area "$demo" "$build_dir/src/vnminiinstall"
echo "demo area: $demo (drives C: = drives/C, D: = drives/D; installer C:\\Downloads\\vnminiinstall)"

# Package bytes the sources have finished sending, from the request log.
package_bytes_sent() {
  python3 - "$demo/deployment/requests.jsonl" <<'PY'
import json, sys
total = 0
for line in open(sys.argv[1], encoding="utf-8"):
    entry = json.loads(line)
    if entry.get("path") == "/tvinstaller.exe":
        total += entry.get("bytes", 0)
print(total)
PY
}

screenshot() {
  "$vnmini_demo_xdrive" capture "$demo/$1.png" || vnmini_demo_fail "cannot take the screenshot $1"
  echo "screenshot: $demo/$1.png  ($2)"
}

run_automatic() {
  vnmini_demo_start_xvfb "$demo"
  echo "Xvfb on $DISPLAY"
  local deadline=$(($(vnmini_demo_now_ms) + timeout * 1000))
  vnmini_demo_start_installer "$demo/installer.out"
  vnmini_demo_await_window 30 "$VNMINI_DEMO_WELCOME_HEIGHT" || vnmini_demo_fail "the installer window did not appear (see $demo/installer.out)"
  sleep 0.7
  screenshot welcome "the welcome page"

  vnmini_demo_click "$VNMINI_DEMO_FREE_X" $((HEIGHT - VNMINI_DEMO_FREE_FROM_BOTTOM))
  vnmini_demo_await_window 10 $((VNMINI_DEMO_WELCOME_HEIGHT + VNMINI_DEMO_PANEL_HEIGHT)) ||
    vnmini_demo_fail "the directory panel did not open"
  sleep 0.5
  screenshot directory "the directory panel open, the proposed install directory in the edit box"

  vnmini_demo_click "$VNMINI_DEMO_INSTALL_X" "$VNMINI_DEMO_INSTALL_Y"
  local clicked
  clicked=$(vnmini_demo_now_ms)
  vnmini_demo_await_window 10 $((VNMINI_DEMO_WELCOME_HEIGHT - VNMINI_DEMO_SHRINK_ON_INSTALL)) ||
    vnmini_demo_fail "the progress page did not appear"
  local size quarter
  size=$(vnmini_demo_json "$vnmini_demo_info" package size)
  quarter=$((size / 4))
  # The window hears of the download's progress once a second: wait for the first report too.
  while [ "$(package_bytes_sent)" -lt "$quarter" ] || [ $(($(vnmini_demo_now_ms) - clicked)) -lt 1500 ]; do
    [ "$(vnmini_demo_now_ms)" -lt "$deadline" ] || vnmini_demo_fail "installer timed out: the download did not get going"
    kill -0 "$vnmini_demo_installer_pid" 2>/dev/null || vnmini_demo_fail "the installer ended during the download"
    sleep 0.1
  done
  screenshot progress "the progress page during the download"

  # The last picture taken while the window was still there shows the finishing bar.
  local frames=0
  while kill -0 "$vnmini_demo_installer_pid" 2>/dev/null; do
    [ "$(vnmini_demo_now_ms)" -lt "$deadline" ] || vnmini_demo_fail "installer timed out after ${timeout} s"
    if vnmini_demo_window && "$vnmini_demo_xdrive" capture "$demo/frame.png" && vnmini_demo_window; then
      mv "$demo/frame.png" "$demo/finished.png"
      frames=$((frames + 1))
    fi
    sleep 0.25
  done
  rm -f "$demo/frame.png"
  [ "$frames" -gt 0 ] || vnmini_demo_fail "the window closed before the install phase could be seen"
  echo "screenshot: $demo/finished.png  (the install phase, the last picture before the window closed)"
}

# Every configuration path lies: the installer must refuse, say so, and fetch no package.
run_attack() {
  vnmini_demo_start_xvfb "$demo"
  echo "Xvfb on $DISPLAY; every configuration path lies"
  vnmini_demo_start_installer "$demo/installer.out"
  vnmini_demo_await_window 30 "$VNMINI_DEMO_WELCOME_HEIGHT" || vnmini_demo_fail "the installer window did not appear (see $demo/installer.out)"
  sleep 0.7
  vnmini_demo_click "$VNMINI_DEMO_INSTALL_X" "$VNMINI_DEMO_INSTALL_Y"
  local deadline=$(($(vnmini_demo_now_ms) + timeout * 1000))
  until xdotool search --onlyvisible --name "提示信息" >/dev/null 2>&1; do
    [ "$(vnmini_demo_now_ms)" -lt "$deadline" ] || vnmini_demo_fail "no refusal was shown within ${timeout} s"
    kill -0 "$vnmini_demo_installer_pid" 2>/dev/null || vnmini_demo_fail "the installer ended without a refusal"
    sleep 0.1
  done
  sleep 0.5
  screenshot attack "the refusal: the installer's configuration could not be verified"
  [ "$(package_bytes_sent)" = 0 ] || vnmini_demo_fail "a package was fetched from a configuration that did not verify"
  vnmini_demo_stop_all
  for log in "$demo"/drives/C/Downloads/MiniLog/*.vnelog; do
    [ -e "$log" ] || continue
    "$build_dir/tools/vnelog-dump/vnelog-dump" "$log" "$demo/installer-log.txt" || true
    echo "installer log (deciphered): $demo/installer-log.txt"
    grep -a "configuration check failed" "$demo/installer-log.txt" | sed 's/^/  /' || true
  done
  [ -z "$(vnmini_demo_launcher_run 2>/dev/null || true)" ] || vnmini_demo_fail "a launcher was started"
  echo "demo finished: the attack was refused, nothing was installed"
  exit 0
}

run_interactive() {
  echo "The installer opens on $DISPLAY. Click 自定义选项 to see the install directory, then the"
  echo "install button; the window closes itself once the launcher is installed and started."
  vnmini_demo_start_installer "$demo/installer.out"
}

if [ "$attack" = 1 ]; then
  run_attack
elif [ "$auto" = 1 ]; then
  run_automatic
else
  run_interactive
fi
status=0
wait "$vnmini_demo_installer_pid" || status=$?
[ "$status" = 0 ] || vnmini_demo_fail "the installer exited with status $status (see $demo/installer.out)"

for log in "$demo"/drives/C/Downloads/MiniLog/*.vnelog; do
  [ -e "$log" ] || continue
  "$build_dir/tools/vnelog-dump/vnelog-dump" "$log" "$demo/installer-log.txt" || true
  echo "installer log: $log (deciphered: $demo/installer-log.txt)"
done

# The installer starts the launcher without waiting for it: its record may come a moment later.
launcher=
for _ in $(seq 50); do
  launcher=$(vnmini_demo_launcher_run) && break
  sleep 0.1
done
[ -n "$launcher" ] ||
  vnmini_demo_fail "the launcher was not started: no run of TovikLauncher.exe in $VNMINI_SAMPLE_RECORD (see $demo/installer.out and the installer log)"
echo "launcher installed at: $(dirname "$(sed -n 1p <<<"$launcher")")"
echo "launcher started as:   $(sed -n 2p <<<"$launcher")"
echo "demo finished"
