#!/bin/sh
# The folders' include graph keeps to the layers: a folder includes only folders of its
# own layer or below, and no folders include each other round in a cycle. Reads every
# `#include "folder/..."` of the program's sources (tests/ and bench/ stand above all and
# are left out). Prints the graph ("from -> to  count"); exits 1 on an upward arrow or a
# cycle.
#
#   scripts/check-layers.sh [SOURCE_DIR]
set -eu
cd "${1:-$(dirname "$0")/..}"

# Lowest first; folders on one line form one layer.
layers='base
platform
audio dbclient settings
radio scan online
ui
desktop
app
tools'

rank() {
  echo "$layers" | awk -v f="$1" '{ for (i = 1; i <= NF; i++) if ($i == f) print NR }'
}

edges=$(for folder in $(echo "$layers" | tr ' ' '\n'); do
  [ -d "$folder" ] || continue
  find "$folder" -type f \( -name '*.h' -o -name '*.cpp' -o -name '*.in' \) | while read -r file; do
    sed -n 's/^[[:space:]]*#[[:space:]]*include[[:space:]]*"\([a-z_-]*\)\/.*/\1/p' "$file" |
      while read -r to; do
        if [ "$to" != "$folder" ] && [ -d "$to" ]; then echo "$folder $to"; fi
      done
  done
done | sort | uniq -c | awk '{ print $2, $3, $1 }')

status=0
echo "$edges" | awk 'NF { print $1 " -> " $2 "  " $3 }'
for folder in $(echo "$edges" | awk '{ print $1 " " $2 }' | tr ' ' '\n' | sort -u); do
  [ -n "$(rank "$folder")" ] || { echo "check-layers: $folder is in no layer" >&2; status=1; }
done
upward=$(echo "$edges" | while read -r from to count; do
  [ -n "$from" ] || continue
  if [ "$(rank "$to")" -gt "$(rank "$from")" ]; then echo "$from -> $to"; fi
done)
if [ -n "$upward" ]; then
  echo "check-layers: upward arrows:" >&2
  echo "$upward" >&2
  status=1
fi
if ! echo "$edges" | awk 'NF { print $1, $2 }' | tsort >/dev/null 2>/tmp/check-layers.$$; then
  echo "check-layers: a cycle of folders:" >&2
  cat /tmp/check-layers.$$ >&2
  status=1
fi
rm -f /tmp/check-layers.$$
[ "$status" -eq 0 ] && echo "check-layers: no upward arrow, no cycle"
exit "$status"
