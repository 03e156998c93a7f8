#!/usr/bin/env bash
# The service at scale (service_load_bench.cpp), one run for each way of serving it, then
# both side by side:
#   server   one private MariaDB server of the kind the radio's service runs
#            (scripts/test-db.sh: its own data folder, loopback, a free port);
#   cluster  three MariaDB nodes joined by Galera behind the HAProxy front
#            (scripts/service-cluster.sh), the listeners connecting to the front.
# Each holds the service's tables with the chat's rules and 1000 chat messages, set up by
# kalvira-admin on the administrative account; the simulated listeners connect with the
# listener account, as the program does, and the same listeners on the same clock run
# against each. Every server's connection limit is raised for the run, since every
# listener keeps a connection.
#
#   bench/service_load/run.sh path/to/service_load_bench [SECONDS_PER_LEVEL] [MAX_LISTENERS]
# KALVIRA_LOAD_SERVICES chooses what runs (default "server cluster"); KALVIRA_ADMIN the
# kalvira-admin program (default: the one built beside the benchmark).
# Build both first: cmake --preset bench &&
#   cmake --build --preset bench --target service_load_bench kalvira-admin
set -euo pipefail

bench=$(realpath "${1:?usage: run.sh path/to/service_load_bench [SECONDS] [MAX_LISTENERS]}")
shift
root=$(cd "$(dirname "$0")/../.." && pwd)
admin=${KALVIRA_ADMIN:-$(dirname "$bench")/../../tools/kalvira-admin/kalvira-admin}
[ -x "$admin" ] || { echo "run.sh: kalvira-admin not found at $admin; build it first" >&2; exit 1; }
admin=$(realpath "$admin")
dir=$(mktemp -d /tmp/kalvira-loadbench.XXXXXX)
cleanup() {
  "$root/scripts/test-db.sh" stop "$dir/db" >/dev/null 2>&1 || true
  "$root/scripts/service-cluster.sh" stop "$dir/cluster" >/dev/null 2>&1 || true
  rm -rf "$dir"
}
trap cleanup EXIT

ulimit -n "$(ulimit -Hn)" 2>/dev/null || true
echo "server: $(mariadbd --version 2>/dev/null || /usr/sbin/mariadbd --version), $(nproc) cores"

# 1000 messages through ADMIN_URL, on tables that exist; the connection limit raised on
# each socket.
prepare() {
  local url=$1 sock rest user password host port schema
  shift
  for sock in "$@"; do
    mariadb --no-defaults -S "$sock" -u root \
      -e "SET GLOBAL max_connections = 10000; SET GLOBAL thread_cache_size = 1000;"
  done
  rest=${url#mysql://}
  user=${rest%%:*}; rest=${rest#*:}
  password=${rest%%@*}; rest=${rest#*@}
  host=${rest%%:*}; rest=${rest#*:}
  port=${rest%%/*}; schema=${rest#*/}
  mariadb --no-defaults --protocol=TCP -h "$host" -P "$port" -u "$user" "-p$password" "$schema" \
    -e "INSERT INTO ut_messages (user, message)
        SELECT CONCAT('listener', seq), CONCAT('message number ', seq, ' from the radio chat')
        FROM seq_1_to_1000;"
}

run_server() {
  local admin_url url password
  admin_url=$("$root/scripts/test-db.sh" start "$dir/db")
  # The service as the cluster's start sets it up: the tables, then the listener account.
  KALVIRA_SERVICE=$admin_url "$admin" schema >/dev/null
  password=Listener-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$password" | KALVIRA_SERVICE=$admin_url "$admin" listener-account kalvira_listener >/dev/null
  url="mysql://kalvira_listener:$password@${admin_url##*@}"
  prepare "$admin_url" "$dir/db/mariadbd.sock"
  echo "== one server"
  "$bench" "$url" "$@" --watch "server=$(cat "$dir/db/mariadbd.pid")" | tee "$dir/server.out"
  "$root/scripts/test-db.sh" stop "$dir/db"
}

run_cluster() {
  local url n pids="" nodes=()
  url=$("$root/scripts/service-cluster.sh" start "$dir/cluster" 3 "$admin")
  prepare "$(cat "$dir/cluster/admin.url")" "$dir"/cluster/node{1,2,3}/mariadbd.sock
  for n in 1 2 3; do
    pids+="${pids:+,}$(cat "$dir/cluster/node$n/mariadbd.pid")"
    nodes+=(--node "$(cat "$dir/cluster/node$n.url")")
  done
  echo "== three nodes (Galera) behind the front (HAProxy)"
  "$bench" "$url" "$@" --watch "nodes=$pids" --watch "front=$(cat "$dir/cluster/haproxy.pid")" \
    "${nodes[@]}" | tee "$dir/cluster.out"
  "$root/scripts/service-cluster.sh" stop "$dir/cluster"
}

services=${KALVIRA_LOAD_SERVICES:-server cluster}
for s in $services; do
  case $s in
    server) run_server "$@" ;;
    cluster) run_cluster "$@" ;;
    *) echo "unknown service kind: $s (server or cluster)" >&2; exit 2 ;;
  esac
done

# Side by side, from each run's summary line.
value() { sed -n 's/^summary: //p' "$dir/$1.out" | tr ' ' '\n' | sed -n "s/^$2=//p"; }
# One table row: LABEL, then for each run the first of the KEYs its summary has.
row() {
  local label=$1 s line key v
  shift
  line=$(printf '%-42s' "$label")
  for s in $services; do
    v=""
    for key in "$@"; do [ -n "$v" ] || v=$(value "$s" "$key"); done
    line+=$(printf '%18s' "${v:--}")
  done
  echo "$line"
}
echo
header=$(printf '%-42s' "")
for s in $services; do
  case $s in
    server) header+=$(printf '%18s' "one server") ;;
    cluster) header+=$(printf '%18s' "3 nodes + front") ;;
  esac
done
echo "$header"
row "largest N with p99 < 100 ms (simulated)" held
row "first N that did not hold" first_failed
row "1 listener: fetch p50 (ms)" reference_p50
row "1 listener: fetch p99 (ms)" reference_p99
row "1 listener: insert p50 (ms)" reference_insert_p50
row "largest N: fetch p50 (ms)" held_p50
row "largest N: fetch p99 (ms)" held_p99
row "largest N: fetches/s" held_fetches_per_s
row "largest N: insert p50 (ms)" held_insert_p50
row "largest N: insert max (ms)" held_insert_max
row "largest N: CPU % of a core, listeners" held_cpu_listeners
row "largest N: CPU % of a core, server(s)" held_cpu_server held_cpu_nodes
row "largest N: CPU % of a core, front" held_cpu_front
row "largest N: flow control paused %" held_flow_control_paused_percent
row "largest N: certification failures" held_cert_failures
