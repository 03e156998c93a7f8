#!/usr/bin/env bash
# The radio's service as a cluster on this machine: NODES MariaDB servers joined by Galera
# (synchronous multi-primary replication, galera-4) behind one HAProxy front in TCP mode.
# The program and kalvira-admin reach the front exactly as they reach one server: the same
# URL form, the same accounts (mysql_native_password), the same SET NAMES cp1251.
#
#   scripts/service-cluster.sh start DIR [NODES [KALVIRA_ADMIN]]
#                                        starts NODES nodes (default 3) and the front, makes
#                                        the service's tables and its listener account
#                                        through the front with kalvira-admin (default: the
#                                        release build's) and prints the program's
#                                        KALVIRA_SERVICE URL: the listener account at the front
#   scripts/service-cluster.sh stop DIR            stops everything start and revive-node
#                                                  started, also after a failed start
#   scripts/service-cluster.sh kill-node DIR N     kills node N (1 to NODES) with SIGKILL
#   scripts/service-cluster.sh revive-node DIR N   starts node N again; returns once it has
#                                                  rejoined, caught up and the front uses it
#   scripts/service-cluster.sh status DIR          per node: its Galera state and the front's view
#
# Everything lives in DIR and on 127.0.0.1, each node with its own data folder, client port
# and Galera ports (group communication, incremental state transfer, full state transfer
# by mariabackup); no system option file is read, so a system-wide MariaDB is neither used
# nor disturbed. Layout of DIR:
#   nodeN/my.cnf, nodeN/data/, nodeN/error.log     one node's options, data and log
#   nodeN/mariadbd.pid, nodeN/launch.pid           its process, as the server and as we saw it
#   haproxy.cfg, haproxy.pid, haproxy.log          the front
#   haproxy.sock                                   the front's admin socket (status, tests)
#   service.url                                    the URL start prints: the listener
#                                                  account, for the program
#   admin.url, nodeN.url                           the administrative account, through the
#                                                  front (kalvira-admin, set-up) and
#                                                  straight to node N
#
# Accounts, grants and the chat's trigger are made once, through the front, and reach
# every node as Galera replicates statements that change them; start checks that every
# node holds them before it prints the URL.
#
# The front's health check logs in to each node as kalvira_check (no password, no
# privileges, only from 127.0.0.1) and asks for the node's Galera state. A node that is
# down, joining, catching up, desynchronised by an operator or outside the primary
# component is taken out and the sessions it held are cut, so that their next statement
# fails once and the one after reconnects through the front to a node that serves.
set -euo pipefail

usage() {
  echo "usage: service-cluster.sh start DIR [NODES [KALVIRA_ADMIN]] | stop DIR | kill-node DIR N |" \
       "revive-node DIR N | status DIR" >&2
  exit 2
}

cmd=${1:-}
[ -n "$cmd" ] && [ -n "${2:-}" ] || usage
dir=$(realpath -m "$2")
root=$(cd "$(dirname "$0")/.." && pwd)

admin_user=kalvira_admin
admin_password='Clu5ter-Adm1n'
schema=kalvira
check_user=kalvira_check
listener_user=kalvira_listener
provider=/usr/lib/galera/libgalera_smm.so
# How long a node may take to start, join and catch up, in tenths of a second.
node_deadline=1200

say() { echo "service-cluster: $*" >&2; }
die() { say "$*"; exit 1; }

# find_program, free_port
source "$(dirname "$0")/lib/local-server.sh"

node_count() { cat "$dir/nodes" 2>/dev/null || echo 0; }
node_port() { cat "$dir/node$1/port"; }

# The mariadb client as root over node N's socket.
node_sql() {
  local n=$1
  shift
  mariadb --no-defaults -S "$dir/node$n/mariadbd.sock" -u root -N -B "$@"
}

# True when the process PID is alive and was started for this cluster (its command line
# names DIR), so a recycled process id is never signalled.
ours() {
  local pid=$1
  [ -n "$pid" ] && [ -r "/proc/$pid/cmdline" ] &&
    tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$dir/"
}

# True while PID runs (a process that ended but was not yet reaped does not).
alive() {
  local state
  state=$(awk '{ print $3 }' "/proc/$1/stat" 2>/dev/null) && [ -n "$state" ] && [ "$state" != Z ]
}

# Ends PID: SIGTERM, up to 15 s for a clean exit, then SIGKILL.
end_process() {
  local pid=$1
  ours "$pid" || return 0
  kill -TERM "$pid" 2>/dev/null || return 0
  for _ in $(seq 1 150); do
    alive "$pid" || return 0
    sleep 0.1
  done
  kill -KILL "$pid" 2>/dev/null || true
  wait_gone "$pid"
}

wait_gone() {
  for _ in $(seq 1 100); do
    alive "$1" || return 0
    sleep 0.1
  done
  die "process $1 did not end"
}

# Stops PID and everything it started (SIGSTOP: a stopped process starts nothing new
# while we look) and prints them all, the started ones first.
freeze_tree() {
  local child
  kill -STOP "$1" 2>/dev/null || return 0
  for child in $(awk -v parent="$1" '$4 == parent { print $1 }' /proc/[0-9]*/stat 2>/dev/null); do
    freeze_tree "$child"
  done
  echo "$1"
}

# Kills PID and everything it started with SIGKILL, and waits until they are gone.
kill_tree() {
  local pids pid
  ours "$1" || return 0
  pids=$(freeze_tree "$1")
  for pid in $pids; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in $pids; do wait_gone "$pid"; done
}

# The process ids recorded for node N (the one we launched and the one the server wrote).
node_pids() {
  cat "$dir/node$1/launch.pid" "$dir/node$1/mariadbd.pid" 2>/dev/null | sort -u
}

# --- the nodes -------------------------------------------------------------------------

# Writes node N's option file. Ports come from DIR/ports (one "N client gcomm ist sst"
# line per node), so a revived node listens where the others look for it.
write_node_config() {
  local n=$1 cluster_address="" i client gcomm ist sst
  while read -r i client gcomm ist sst; do
    cluster_address+="${cluster_address:+,}127.0.0.1:$gcomm"
  done <"$dir/ports"
  read -r _ client gcomm ist sst < <(grep "^$n " "$dir/ports")
  local node=$dir/node$n
  echo "$client" >"$node/port"
  # The InnoDB settings are those of scripts/test-db.sh's single server, so a comparison
  # of one server with the cluster compares replication, not tuning.
  cat >"$node/my.cnf" <<EOF
[mysqld]
user=root
datadir=$node/data
tmpdir=$node/tmp
socket=$node/mariadbd.sock
pid-file=$node/mariadbd.pid
log-error=$node/error.log
bind-address=127.0.0.1
port=$client
skip-name-resolve
character-set-server=utf8mb4
innodb-buffer-pool-size=64M
innodb-log-file-size=48M
max-connections=1000
# Galera replicates row events of InnoDB tables; interleaved auto-increment locks let
# the nodes insert at once (each node takes its own ids: auto_increment_offset).
binlog-format=ROW
default-storage-engine=InnoDB
innodb-autoinc-lock-mode=2
wsrep-on=ON
wsrep-provider=$provider
wsrep-cluster-name=kalvira-$(basename "$dir")
wsrep-cluster-address=gcomm://$cluster_address
wsrep-node-name=node$n
wsrep-node-address=127.0.0.1:$gcomm
wsrep-provider-options="gmcast.listen_addr=tcp://127.0.0.1:$gcomm;ist.recv_addr=127.0.0.1:$ist;gcache.size=64M"
wsrep-sst-method=mariabackup
wsrep-sst-auth=root:
wsrep-sst-receive-address=127.0.0.1:$sst
EOF
}

# Starts node N's server in the background; extra arguments go to mariadbd.
launch_node() {
  local n=$1
  shift
  local node=$dir/node$n
  "$(find_program mariadbd /usr/sbin/mariadbd)" --defaults-file="$node/my.cnf" "$@" \
    >>"$node/error.log" 2>&1 &
  echo $! >"$node/launch.pid"
}

# Waits until node N is synced with a primary component; fails with its log otherwise.
wait_synced() {
  local n=$1 state
  for _ in $(seq 1 "$node_deadline"); do
    state=$(node_sql "$n" -e "SELECT CONCAT(
        (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
          WHERE VARIABLE_NAME = 'WSREP_LOCAL_STATE_COMMENT'), '/',
        (SELECT VARIABLE_VALUE FROM information_schema.GLOBAL_STATUS
          WHERE VARIABLE_NAME = 'WSREP_CLUSTER_STATUS'))" 2>/dev/null || true)
    [ "$state" = "Synced/Primary" ] && return 0
    ours "$(cat "$dir/node$n/launch.pid")" || break
    sleep 0.1
  done
  say "node $n did not join the cluster (${state:-not answering}); its log:"
  tail -n 40 "$dir/node$n/error.log" >&2
  return 1
}

# --- the front -------------------------------------------------------------------------

# The health check, spoken to the node in the client/server protocol: log in as the check
# account (no password, so no scramble to compute), ask whether the node serves, and
# quit; the three packets go out at once and the server answers them in turn. A node
# serves when it belongs to the primary component and is synced, or is a donor that no
# operator desynchronised: a transfer by mariabackup (or an incremental one) does not stop
# the donor, so its listeners need not lose their connections while a node rejoins.
# Joining, joined-but-catching-up, desynchronised and non-primary nodes are out.
health_check_rules() {
  local marker=kalvira-node-serves user_hex query query_hex marker_hex
  user_hex=$(printf '%s' "$check_user" | od -An -tx1 | tr -d ' \n')
  query="SELECT '$marker' AS s FROM information_schema.GLOBAL_STATUS a"
  query+=" JOIN information_schema.GLOBAL_STATUS b"
  query+=" WHERE a.VARIABLE_NAME = 'WSREP_LOCAL_STATE'"
  query+=" AND (a.VARIABLE_VALUE = '4' OR (a.VARIABLE_VALUE = '2' AND @@wsrep_desync = 0))"
  query+=" AND b.VARIABLE_NAME = 'WSREP_CLUSTER_STATUS' AND b.VARIABLE_VALUE = 'Primary'"
  query_hex=$(printf '%s' "$query" | od -An -tx1 | tr -d ' \n')
  marker_hex=$(printf '%s' "$marker" | od -An -tx1 | tr -d ' \n')
  # A packet: 3-byte little-endian payload length, 1-byte sequence number, payload.
  packet() { printf '%02x%02x%02x%02x%s' $(($1 & 255)) $(($1 >> 8 & 255)) 0 "$2" "$3"; }
  # Handshake response: capabilities LONG_PASSWORD | PROTOCOL_41 | SECURE_CONNECTION,
  # 16 MB packets, character set utf8, 23 reserved bytes, the user, an empty password.
  local login="01820000""00000001""21""$(printf '00%.0s' $(seq 1 23))""${user_hex}00""00"
  local quit="01"
  echo "  tcp-check connect"
  echo "  tcp-check send-binary $(packet $((${#login} / 2)) 1 "$login")$(packet \
    $((${#query_hex} / 2 + 1)) 0 "03$query_hex")$(packet 1 0 "$quit")"
  # The row as the server sends it: the text's 1-byte length, then the text.
  echo "  tcp-check expect rbinary (?i)$(printf '%02x' ${#marker})$marker_hex" \
       "comment node\\ does\\ not\\ serve"
}

write_front_config() {
  local front_port=$1 n maxconn
  # Every connection through the front holds two descriptors; stay within what HAProxy may
  # open here.
  maxconn=$(ulimit -Hn)
  [ "$maxconn" = unlimited ] && maxconn=1048576
  maxconn=$(((maxconn - 1000) / 2))
  [ "$maxconn" -le 20000 ] || maxconn=20000
  {
    cat <<EOF
# The front of the service cluster (scripts/service-cluster.sh). TCP mode: the client and
# the node speak the MySQL protocol end to end; the front only chooses the node.
global
  maxconn $maxconn
  log stdout format raw local0 info
  stats socket $dir/haproxy.sock mode 600 level admin

defaults
  mode tcp
  log global
  option tcplog
  maxconn $maxconn
  timeout connect 2s
  # A listener's connection idles between chat fetches and may idle for hours, as with one
  # server (whose wait_timeout is 8 hours): the front never cuts it sooner.
  timeout client 8h
  timeout server 8h
  timeout check 2s
  # A connection refused by a node that just died is tried again on another node.
  retries 2
  option redispatch

frontend service
  bind 127.0.0.1:$front_port
  default_backend nodes

backend nodes
  # Long-lived, mostly idle connections: the node with the fewest takes the next one.
  balance leastconn
  option tcp-check
$(health_check_rules)
  # Checked every second; out after two failures, back after two successes. Sessions on a
  # node taken out are cut, since a desynchronised node refuses them anyway.
  default-server check inter 1s fall 2 rise 2 on-marked-down shutdown-sessions
EOF
    for n in $(seq 1 "$(node_count)"); do
      echo "  server node$n 127.0.0.1:$(node_port "$n")"
    done
  } >"$dir/haproxy.cfg"
}

# The front's view of the nodes: "nodeN UP|DOWN|..." lines.
front_view() {
  [ -S "$dir/haproxy.sock" ] || return 0
  echo "show stat" | socat - "UNIX-CONNECT:$dir/haproxy.sock" 2>/dev/null |
    awk -F, '$1 == "nodes" && $2 ~ /^node/ { print $2, $18 }'
}

wait_front_up() {
  local n=$1
  for _ in $(seq 1 "$node_deadline"); do
    front_view | grep -qx "node$n UP" && return 0
    ours "$(cat "$dir/haproxy.pid")" || die "the front did not start: $(tail -n 5 "$dir/haproxy.log")"
    sleep 0.1
  done
  die "the front did not take node $n back: $(front_view | tr '\n' ' ')"
}

# --- commands --------------------------------------------------------------------------

# Ends every process of this cluster: the front and the nodes with a clean shutdown, and
# at once what they started or a kill orphaned (a state transfer's script with its
# mariabackup and socat).
stop() {
  local roots=() pid file tree helpers=()
  [ -d "$dir" ] || return 0
  for file in "$dir/haproxy.pid" "$dir"/node*/launch.pid "$dir"/node*/mariadbd.pid; do
    [ -f "$file" ] && roots+=("$(cat "$file")")
  done
  for pid in $(ls /proc | grep -E '^[0-9]+$'); do
    case $(cat "/proc/$pid/comm" 2>/dev/null) in
      mariadbd | haproxy | mariabackup | wsrep_sst_*) roots+=("$pid") ;;
      sh | bash) tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -q wsrep_sst_ && roots+=("$pid") ;;
    esac
  done
  roots=($(printf '%s\n' "${roots[@]}" | sort -un))
  for pid in "${roots[@]}"; do
    ours "$pid" || continue
    tree=$(freeze_tree "$pid")
    helpers+=($(grep -vx "$pid" <<<"$tree" || true))
  done
  for pid in "${helpers[@]}"; do kill -KILL "$pid" 2>/dev/null || true; done
  for pid in "${roots[@]}"; do kill -CONT "$pid" 2>/dev/null || true; done
  for pid in "${helpers[@]}"; do wait_gone "$pid"; done
  for pid in "${roots[@]}"; do end_process "$pid"; done
  rm -f "$dir/haproxy.pid" "$dir"/node*/launch.pid "$dir"/node*/mariadbd.pid
}

start() {
  local nodes=${1:-3} admin=${2:-$root/build/release/tools/kalvira-admin/kalvira-admin} n client
  [[ $nodes =~ ^[1-9][0-9]?$ ]] || usage
  [ -x "$admin" ] || die "kalvira-admin not found at $admin: build it first (cmake --build --preset release)"
  admin=$(realpath "$admin")
  [ -r "$provider" ] || die "$provider not found: galera-4 is not installed (scripts/install-deps.sh installs it)"
  find_program haproxy /usr/sbin/haproxy >/dev/null
  find_program socat >/dev/null
  find_program mariabackup >/dev/null
  stop
  rm -rf "$dir"
  mkdir -p "$dir"
  # A failure from here on stops what was started.
  trap 'if [ $? -ne 0 ]; then stop; fi' EXIT
  echo "$nodes" >"$dir/nodes"
  for n in $(seq 1 "$nodes"); do
    local ports=()
    for _ in client gcomm ist sst; do
      free_port
      ports+=("$REPLY")
    done
    echo "$n ${ports[*]}" >>"$dir/ports"
  done

  # Node 1 starts a new cluster history and receives the accounts and the schema; a clean
  # shutdown stores that state with its data. Every other node starts from a copy of it,
  # so all of them join with nothing to transfer. (A node that later misses more than its
  # donor's cache holds receives a full copy by mariabackup.)
  for n in $(seq 1 "$nodes"); do
    mkdir -p "$dir/node$n/tmp"
    write_node_config "$n"
  done
  mariadb-install-db --no-defaults --user=root --datadir="$dir/node1/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 ||
    { cat "$dir/install.log" >&2; false; }
  launch_node 1 --wsrep-new-cluster
  wait_synced 1
  node_sql 1 <<SQL
CREATE USER '$admin_user'@'%' IDENTIFIED VIA mysql_native_password USING PASSWORD('$admin_password');
GRANT ALL PRIVILEGES ON *.* TO '$admin_user'@'%' WITH GRANT OPTION;
CREATE USER '$check_user'@'127.0.0.1' IDENTIFIED VIA mysql_native_password USING PASSWORD('');
CREATE DATABASE $schema DEFAULT CHARACTER SET cp1251;
SQL
  end_process "$(cat "$dir/node1/launch.pid")"
  grep -q '^safe_to_bootstrap: 1' "$dir/node1/data/grastate.dat" ||
    die "node 1 did not save its state: $(cat "$dir/node1/data/grastate.dat")"
  for n in $(seq 2 "$nodes"); do
    cp -a "$dir/node1/data" "$dir/node$n/data"
    rm -f "$dir/node$n/data/galera.cache"
    sed -i 's/^safe_to_bootstrap: 1/safe_to_bootstrap: 0/' "$dir/node$n/data/grastate.dat"
  done

  launch_node 1 --wsrep-new-cluster
  wait_synced 1
  # One joiner at a time: a donor serves one transfer at once.
  for n in $(seq 2 "$nodes"); do
    launch_node "$n"
    wait_synced "$n"
  done

  local front_port
  free_port
  front_port=$REPLY
  write_front_config "$front_port"
  haproxy -c -q -f "$dir/haproxy.cfg" >&2
  "$(find_program haproxy /usr/sbin/haproxy)" -db -f "$dir/haproxy.cfg" \
    -p "$dir/haproxy.pid" >>"$dir/haproxy.log" 2>&1 &
  echo $! >"$dir/haproxy.pid"
  for n in $(seq 1 "$nodes"); do wait_front_up "$n"; done

  for n in $(seq 1 "$nodes"); do
    echo "mysql://$admin_user:$admin_password@127.0.0.1:$(node_port "$n")/$schema" >"$dir/node$n.url"
  done
  echo "mysql://$admin_user:$admin_password@127.0.0.1:$front_port/$schema" >"$dir/admin.url"

  # The service as an operator sets it up, through the front: the tables with the chat's
  # rules, and the account the program connects with, which may do what the program does
  # and nothing else.
  local listener_password
  listener_password=Listener-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  KALVIRA_SERVICE=$(cat "$dir/admin.url") "$admin" schema >/dev/null ||
    die "kalvira-admin schema failed through the front"
  printf '%s\n' "$listener_password" |
    KALVIRA_SERVICE=$(cat "$dir/admin.url") "$admin" listener-account "$listener_user" >/dev/null ||
    die "kalvira-admin listener-account failed through the front"
  check_service_replicated
  echo "mysql://$listener_user:$listener_password@127.0.0.1:$front_port/$schema" >"$dir/service.url"
  trap - EXIT
  cat "$dir/service.url"
}

# What node N holds of the service's security, in one line: whether the listener account
# exists, digests of its table and column privileges, and of the chat's trigger. The read
# waits until the node has applied everything the cluster committed before it
# (wsrep_sync_wait), so a node that is merely behind is not taken for one that missed it.
service_fingerprint() {
  local grantee="'$listener_user'@'%'"
  node_sql "$1" -e "SET SESSION wsrep_sync_wait = 1;
    SELECT CONCAT_WS(' ',
      (SELECT COUNT(*) FROM mysql.global_priv WHERE User = '$listener_user' AND Host = '%'),
      (SELECT MD5(GROUP_CONCAT(CONCAT_WS('.', TABLE_NAME, PRIVILEGE_TYPE)
                               ORDER BY TABLE_NAME, PRIVILEGE_TYPE))
         FROM information_schema.TABLE_PRIVILEGES
        WHERE GRANTEE = \"$grantee\" AND TABLE_SCHEMA = '$schema'),
      (SELECT MD5(GROUP_CONCAT(CONCAT_WS('.', TABLE_NAME, COLUMN_NAME, PRIVILEGE_TYPE)
                               ORDER BY TABLE_NAME, COLUMN_NAME, PRIVILEGE_TYPE))
         FROM information_schema.COLUMN_PRIVILEGES
        WHERE GRANTEE = \"$grantee\" AND TABLE_SCHEMA = '$schema'),
      (SELECT MD5(CONCAT(DEFINER, ACTION_STATEMENT)) FROM information_schema.TRIGGERS
        WHERE TRIGGER_SCHEMA = '$schema' AND TRIGGER_NAME = 'ut_messages_rules'))"
}

# Fails unless every node holds the listener account, its privileges and the chat's
# trigger, the same on each.
check_service_replicated() {
  local n first="" print
  for n in $(seq 1 "$(node_count)"); do
    print=$(service_fingerprint "$n" 2>&1) || die "node $n cannot be asked for the service: $print"
    [[ $print =~ ^1\ [0-9a-f]{32}\ [0-9a-f]{32}\ [0-9a-f]{32}$ ]] ||
      die "node $n lacks the listener account, its privileges or the chat's rules: $print"
    [ -z "$first" ] || [ "$print" = "$first" ] ||
      die "node $n holds other privileges or rules than node 1: $print, not $first"
    first=$print
  done
}

node_argument() {
  local n=${1:-}
  [[ $n =~ ^[0-9]+$ ]] && [ "$n" -ge 1 ] && [ "$n" -le "$(node_count)" ] ||
    die "no node '$n' in $dir (nodes 1 to $(node_count))"
  echo "$n"
}

kill_node() {
  local n pid
  n=$(node_argument "${1:-}")
  # The node and whatever it runs (a state transfer in progress), as a machine dies.
  for pid in $(node_pids "$n"); do kill_tree "$pid"; done
}

revive_node() {
  local n pid
  n=$(node_argument "${1:-}")
  for pid in $(node_pids "$n"); do
    ours "$pid" && die "node $n is running"
  done
  # A killed node's saved state says nothing of how far it got; its data does. Read the
  # position from the data first (as the system's service unit does), so the node asks
  # only for what it missed (an incremental transfer) instead of a full copy.
  local node=$dir/node$n position
  "$(find_program mariadbd /usr/sbin/mariadbd)" --defaults-file="$node/my.cnf" --wsrep-recover \
    --log-error="$node/recover.log" >/dev/null 2>&1 || true
  position=$(sed -n 's/.*WSREP: Recovered position: *//p' "$node/recover.log" | tail -n 1)
  cat "$node/recover.log" >>"$node/error.log"
  rm -f "$node/recover.log"
  launch_node "$n" ${position:+--wsrep-start-position="$position"}
  wait_synced "$n"
  wait_front_up "$n"
}

status() {
  local n state view
  view=$(front_view)
  for n in $(seq 1 "$(node_count)"); do
    state=$(node_sql "$n" -e "SELECT CONCAT(
        MAX(IF(VARIABLE_NAME = 'WSREP_LOCAL_STATE_COMMENT', VARIABLE_VALUE, '')), ', ',
        MAX(IF(VARIABLE_NAME = 'WSREP_CLUSTER_STATUS', VARIABLE_VALUE, '')), ' component of ',
        MAX(IF(VARIABLE_NAME = 'WSREP_CLUSTER_SIZE', VARIABLE_VALUE, '')))
      FROM information_schema.GLOBAL_STATUS" 2>/dev/null || true)
    echo "node$n 127.0.0.1:$(node_port "$n"): ${state:-not running};" \
         "front: $(awk -v s="node$n" '$1 == s { $1 = ""; print substr($0, 2) }' <<<"$view")"
  done
}

case "$cmd" in
  start) start "${3:-}" "${4:-}" ;;
  stop) stop ;;
  kill-node) kill_node "${3:-}" ;;
  revive-node) revive_node "${3:-}" ;;
  status) status ;;
  *) usage ;;
esac
