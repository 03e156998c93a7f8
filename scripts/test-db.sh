#!/usr/bin/env bash
# Starts or stops the private MariaDB server of a test run.
#
#   scripts/test-db.sh start DIR   prints the KALVIRA_SERVICE URL of the new server
#   scripts/test-db.sh stop DIR
#
# The server lives entirely in DIR (data, socket, pid, log), listens on 127.0.0.1 on a
# free port and never reads the system's option files, so a system-wide MariaDB is
# neither used nor disturbed. The URL names its administrative account, for kalvira-admin
# and the tests' set-up; the program itself connects with a listener account that the
# tests and the demo service make with it (kalvira-admin listener-account).
set -euo pipefail

cmd=${1:?usage: test-db.sh start|stop DIR}
dir=$(realpath -m "${2:?usage: test-db.sh start|stop DIR}")
user=kalvira_test
password='t3st-Pa55'
schema=kalvira_test

die() { echo "test-db: $*" >&2; exit 1; }
# find_program, free_port
source "$(dirname "$0")/lib/local-server.sh"

stop() {
  [ -f "$dir/mariadbd.pid" ] || return 0
  local pid
  pid=$(cat "$dir/mariadbd.pid" 2>/dev/null || true)
  if [ -n "$pid" ] && kill -0 "$pid" 2>/dev/null; then
    kill -TERM "$pid"
    for _ in $(seq 1 300); do kill -0 "$pid" 2>/dev/null || break; sleep 0.1; done
    kill -0 "$pid" 2>/dev/null && kill -KILL "$pid"
  fi
  rm -f "$dir/mariadbd.pid"
}

start() {
  stop
  rm -rf "$dir"
  mkdir -p "$dir/data" "$dir/tmp"
  mariadb-install-db --no-defaults --user=root --datadir="$dir/data" \
    --auth-root-authentication-method=normal --skip-test-db >"$dir/install.log" 2>&1 || {
    cat "$dir/install.log" >&2; exit 1; }

  local port mariadbd
  free_port
  port=$REPLY
  mariadbd=$(find_program mariadbd /usr/sbin/mariadbd mysqld /usr/sbin/mysqld)

  "$mariadbd" --no-defaults --user=root --datadir="$dir/data" --tmpdir="$dir/tmp" \
    --socket="$dir/mariadbd.sock" --pid-file="$dir/mariadbd.pid" --log-error="$dir/error.log" \
    --bind-address=127.0.0.1 --port="$port" --skip-name-resolve \
    --innodb-buffer-pool-size=64M --innodb-log-file-size=48M --max-connections=200 \
    --character-set-server=utf8mb4 >/dev/null 2>&1 &

  for _ in $(seq 1 600); do
    mariadb-admin --no-defaults -S "$dir/mariadbd.sock" -u root ping >/dev/null 2>&1 && break
    sleep 0.1
  done
  mariadb-admin --no-defaults -S "$dir/mariadbd.sock" -u root ping >/dev/null 2>&1 || {
    echo "test-db: the server did not start" >&2; cat "$dir/error.log" >&2; exit 1; }

  mariadb --no-defaults -S "$dir/mariadbd.sock" -u root <<SQL
CREATE USER '$user'@'%' IDENTIFIED VIA mysql_native_password USING PASSWORD('$password');
CREATE USER 'kalvira_nopass'@'%' IDENTIFIED VIA mysql_native_password USING PASSWORD('');
GRANT ALL PRIVILEGES ON *.* TO '$user'@'%' WITH GRANT OPTION;
GRANT SELECT ON $schema.* TO 'kalvira_nopass'@'%';
CREATE DATABASE $schema DEFAULT CHARACTER SET cp1251;
SQL
  echo "mysql://$user:$password@127.0.0.1:$port/$schema"
}

case "$cmd" in
  start) start ;;
  stop) stop ;;
  *) echo "usage: test-db.sh start|stop DIR" >&2; exit 2 ;;
esac
