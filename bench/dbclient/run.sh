#!/usr/bin/env bash
# The database client against the reference C client (mysqlslap) on the same work, on a
# private server of its own over loopback:
#   (a) 2000 executions of the chat-feed SELECT on one connection over 1000 rows,
#   (b) 200 cycles of connect, SET NAMES cp1251 and quit.
# Prints our time, the reference time and their ratio for each (target: at most 1.15).
#
#   bench/dbclient/run.sh path/to/dbclient_bench [runs]
# Build the binary first: cmake --preset bench && cmake --build --preset bench
set -euo pipefail

bench=$(realpath "${1:?usage: run.sh path/to/dbclient_bench [runs]}")
runs=${2:-5}
root=$(cd "$(dirname "$0")/../.." && pwd)
dir=$(mktemp -d /tmp/kalvira-dbbench.XXXXXX)
trap '"$root/scripts/test-db.sh" stop "$dir/db" >/dev/null 2>&1 || true; rm -rf "$dir"' EXIT

url=$("$root/scripts/test-db.sh" start "$dir/db")
# mysql://user:password@host:port/schema
rest=${url#mysql://}
user=${rest%%:*}; rest=${rest#*:}
password=${rest%%@*}; rest=${rest#*@}
host=${rest%%:*}; rest=${rest#*:}
port=${rest%%/*}; schema=${rest#*/}

client=(mariadb --no-defaults --protocol=TCP -h "$host" -P "$port" -u "$user" "-p$password")
"${client[@]}" --default-character-set=cp1251 "$schema" <<'SQL'
CREATE TABLE ut_messages (
  id INT NOT NULL AUTO_INCREMENT PRIMARY KEY,
  user VARCHAR(50) NOT NULL,
  message VARCHAR(255) NOT NULL
) DEFAULT CHARSET=cp1251;
INSERT INTO ut_messages (user, message)
  SELECT CONCAT('listener', seq), CONCAT('message number ', seq, ' from the radio chat')
  FROM seq_1_to_1000;
SQL

slap=(mysqlslap --no-defaults --protocol=TCP -h "$host" -P "$port" -u "$user" "-p$password"
      --create-schema="$schema" --concurrency=1 --iterations=1)
slap_seconds() { "${slap[@]}" "$@" | awk '/Average number of seconds/ {print $(NF-1)}'; }

# Median of the runs, alternating the two clients so both see the same machine load.
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }

query="SELECT id, user, message from ut_messages order by id desc limit 16 "
ours_a=(); ref_a=(); ours_b=(); ref_b=()
for _ in $(seq 1 "$runs"); do
  ours_a+=("$("$bench" "$url" select 2000)")
  ref_a+=("$(slap_seconds --query="$query" --number-of-queries=2000)")
  ours_b+=("$("$bench" "$url" connect 200)")
  ref_b+=("$(slap_seconds --query="SET NAMES cp1251" --number-of-queries=200 --detach=1)")
done
oa=$(printf '%s\n' "${ours_a[@]}" | median); ra=$(printf '%s\n' "${ref_a[@]}" | median)
ob=$(printf '%s\n' "${ours_b[@]}" | median); rb=$(printf '%s\n' "${ref_b[@]}" | median)

awk -v oa="$oa" -v ra="$ra" -v ob="$ob" -v rb="$rb" -v n="$runs" 'BEGIN {
  printf "median of %d runs, seconds\n", n
  printf "(a) 2000 x chat SELECT:      ours %.3f  mysqlslap %.3f  ratio %.2f\n", oa, ra, oa / ra
  printf "(b) 200 x connect+SET NAMES: ours %.3f  mysqlslap %.3f  ratio %.2f\n", ob, rb, ob / rb
}'
