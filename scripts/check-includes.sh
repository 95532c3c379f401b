#!/usr/bin/env bash
# Two rules on includes: only the platform layer includes operating-system, socket or X11
# headers, and an area includes only the areas below it, as the table in
# docs/internals/LAYERS.md says.
set -euo pipefail
cd "$(dirname "$0")/.."
status=0

pattern='^\s*#\s*include\s*<(unistd|fcntl|dirent|poll|pthread|signal|spawn|netdb|ifaddrs|pwd|grp|dlfcn|termios|syslog)\.h>|^\s*#\s*include\s*<(sys|netinet|arpa|net|linux|X11)/'
offenders=$(grep -rEln "$pattern" src tests bench tools fuzz --include='*.h' --include='*.hpp' --include='*.cpp' --include='*.cc' 2>/dev/null \
  | grep -v '^src/platform/' || true)
if [ -n "$offenders" ]; then
  echo "operating-system headers outside src/platform/:"
  echo "$offenders"
  status=1
fi

declare -A allowed
while IFS='|' read -r _ area deps _; do
  area=$(echo "$area" | tr -d ' ')
  [[ "$area" =~ ^[a-z]+$ ]] || continue
  [ "$area" = area ] && continue
  allowed[$area]=" $area $(echo "$deps" | tr ',' ' ') "
done < docs/internals/LAYERS.md

for dir in src/*/; do
  area=$(basename "$dir")
  files=$(find "$dir" -name '*.h' -o -name '*.cpp' | sort)
  [ -n "$files" ] || continue
  if [ -z "${allowed[$area]+set}" ]; then
    echo "src/$area is not in the table of docs/internals/LAYERS.md"
    status=1
    continue
  fi
  while IFS=: read -r file used; do
    if [[ "${allowed[$area]}" != *" $used "* ]]; then
      echo "$file includes $used/, which $area may not use"
      status=1
    fi
  done < <(grep -oE '^\s*#\s*include\s*"[a-z]+/' $files /dev/null | sed -E 's/:\s*#\s*include\s*"/:/; s@/$@@')
done

[ $status -eq 0 ] && echo "includes ok"
exit $status
