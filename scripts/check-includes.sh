#!/usr/bin/env bash
# Only the platform layer may include operating-system, socket or X11 headers.
set -euo pipefail
cd "$(dirname "$0")/.."
pattern='^\s*#\s*include\s*<(unistd|fcntl|dirent|poll|pthread|signal|spawn|netdb|ifaddrs|pwd|grp|dlfcn|termios|syslog)\.h>|^\s*#\s*include\s*<(sys|netinet|arpa|net|linux|X11)/'
offenders=$(grep -rEln "$pattern" src tests bench tools fuzz --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' 2>/dev/null \
  | grep -v '^src/platform/' || true)
if [ -n "$offenders" ]; then
  echo "operating-system headers outside src/platform/:"
  echo "$offenders"
  exit 1
fi
echo "includes ok"
