#!/usr/bin/env bash
# The real program through the cluster's front (scripts/service-cluster.sh), whose start
# made the tables and the listener account with kalvira-admin: kalvira-admin, on the
# administrative account, fills the service through the front; kalvira runs under Xvfb
# with KALVIRA_SERVICE naming the front and the listener account, and its update check
# opens its one connection. The node holding that
# connection is killed with SIGKILL. The next chat fetch then takes the feed's own failure
# path (one error-log entry, the feed off for the run); the login, clicked through the
# windows, reconnects through the front to a live node and succeeds, and a message sent
# next lands on every node once the killed node is revived.
#
#   cluster_program_test.sh SOURCE_DIR KALVIRA KALVIRA_ADMIN
#
# Exits 77 (skipped) where the cluster cannot run (galera-4, haproxy, xdotool or xvfb-run
# missing), unless KALVIRA_REQUIRE_DB=1 (scripts/test.sh, which installs them).
set -euo pipefail

usage="usage: cluster_program_test.sh SOURCE_DIR KALVIRA KALVIRA_ADMIN"
source_dir=$(realpath "${1:?$usage}")
kalvira=$(realpath "${2:?$usage}")
admin=$(realpath "${3:?$usage}")

missing=""
[ -r /usr/lib/galera/libgalera_smm.so ] || missing+=" galera-4"
for p in haproxy socat mariabackup xdotool xvfb-run; do
  command -v "$p" >/dev/null 2>&1 || [ -x "/usr/sbin/$p" ] || missing+=" $p"
done
if [ -n "$missing" ]; then
  echo "the cluster cannot run here, not installed:$missing (scripts/install-deps.sh installs them)"
  [ "${KALVIRA_REQUIRE_DB:-}" = 1 ] && exit 1
  exit 77
fi

# The windows need a display: the rest of the test runs under Xvfb.
if [ -z "${KALVIRA_TEST_UNDER_XVFB:-}" ]; then
  export KALVIRA_TEST_UNDER_XVFB=1
  exec xvfb-run -a -s "-screen 0 1280x800x24" "$0" "$@"
fi

scratch=$(mktemp -d /tmp/kalvira-cluster-program.XXXXXX)
cluster=$scratch/cluster
program_pid=""
cleanup() {
  set +e
  if [ -n "$program_pid" ]; then
    kill -KILL "$program_pid" 2>/dev/null
    wait "$program_pid" 2>/dev/null
  fi
  "$source_dir/scripts/service-cluster.sh" stop "$cluster" >/dev/null 2>&1
  rm -rf "$scratch"
}
trap cleanup EXIT

fail() {
  echo "FAIL: $*" >&2
  echo "cluster: $("$source_dir/scripts/service-cluster.sh" status "$cluster" 2>&1)" >&2
  [ -f "$scratch/program/stderr.log" ] && tail -n 20 "$scratch/program/stderr.log" >&2
  exit 1
}
# Polls a condition (a command) every 0.1 s until it holds or SECONDS pass.
wait_for() {
  local seconds=$1
  shift
  for _ in $(seq 1 $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  "$@"
}

# --- the service, set up through the front with kalvira-admin --------------------------
url=$("$source_dir/scripts/service-cluster.sh" start "$cluster" 3 "$admin") ||
  fail "the cluster did not start"
# kalvira-admin on the administrative account; the program gets the listener's URL below.
export KALVIRA_SERVICE
KALVIRA_SERVICE=$(cat "$cluster/admin.url")
address=listener@kalvira.example.org
password='Пароль-1'
printf '%s\n' "$password" | "$admin" user add "$address" - >/dev/null || fail "kalvira-admin user add"
"$admin" message post "Радио" "Добро пожаловать в эфир!" >/dev/null || fail "kalvira-admin message post"
# The program's own version: the update check finds nothing newer and the program runs on.
"$admin" version set 50091215 https://kalvira.example.org/download >/dev/null ||
  fail "kalvira-admin version set"
"$admin" user list | grep -qP "\t$address\tactive$" || fail "the account is not listed through the front"

# The same state on every node, straight from each one.
node_sql() {
  mariadb --no-defaults -S "$cluster/node$1/mariadbd.sock" -u root -N -B kalvira -e "$2"
}
for n in 1 2 3; do
  [ "$(node_sql "$n" "SELECT CONCAT(user, ': ', message) FROM ut_messages")" = \
    "Радио: Добро пожаловать в эфир!" ] || fail "node $n does not hold the message"
done

# --- the program ------------------------------------------------------------------------
# A program folder of its own: the shipped settings with the update check and the chat
# switched on, the login remembered, the fading off (clicks land on settled windows), and
# a station list holding the jingle, so no first-run search starts.
folder=$scratch/program
mkdir -p "$folder"
cp -r "$(dirname "$kalvira")"/{config.ini,skins,pictures,templates} "$folder/"
stored=$("$admin" encrypt "$password")
sed -i -e 's/^CheckForUpdate=[^\r]*/CheckForUpdate=1/' -e 's/^OnlineChat=[^\r]*/OnlineChat=1/' \
  -e 's/^AlphaBlend=[^\r]*/AlphaBlend=0/' \
  -e "s|^\\[ZAMRACONFIG\\]\\r\$|[ZAMRACONFIG]\\r\\nzmsUserName=$address\\r\\nzmsPassword=$stored\\r|" \
  "$folder/config.ini"
grep -q "^zmsPassword=$stored" "$folder/config.ini" || fail "the settings were not prepared"
printf '%s\r\n' "$folder/templates/kalvira-jingle.mp3" >"$folder/rallfm.lfm"

chat_failed="Ошибка получения списка сообщений с сервера. Система получения сообщений автоматически отключена на время этого сеанса"
login_failed="Не возможно авторизоваться на сервере!"
# The error log's entries (one "date=text" line each), and how many of them hold a text.
log() {
  iconv -f cp1251 -t utf-8 "$folder/config.ini" | tr -d '\r' |
    sed -n '/^\[ERRORLOG\]/,/^\[/{/^\[/d;/=/p}'
}
log_entries() { log | grep -c -F "$1" || true; }

# No sound card here: the radio records what it plays.
(cd "$folder" && KALVIRA_SERVICE=$url KALVIRA_PROGRAM_DIR=$folder/ \
  KALVIRA_AUDIO_OUT=wav:$folder/radio.wav QT_QPA_PLATFORM=xcb \
  exec "$kalvira" 2>"$folder/stderr.log") &
program_pid=$!

# The node of the program's connection: the one whose process list shows the listener
# account (no other client of that account is connected now).
program_node() {
  local n user
  user=$(sed -E 's|^mysql://([^:]+):.*|\1|' <<<"$url")
  for n in 1 2 3; do
    [ "$(node_sql "$n" "SELECT COUNT(*) FROM information_schema.PROCESSLIST
                        WHERE USER = '$user' AND DB = 'kalvira'" 2>/dev/null)" = 1 ] &&
      { echo "$n"; return 0; }
  done
  return 1
}
has_program_node() {
  kill -0 "$program_pid" 2>/dev/null || fail "the program ended"
  program_node >/dev/null
}
wait_for 60 has_program_node || fail "the program's update check did not connect through the front"
victim=$(program_node)
[ -z "$(log)" ] || fail "the start logged errors: $(log)"
"$source_dir/scripts/service-cluster.sh" kill-node "$cluster" "$victim" || fail "kill-node"
echo "the program's connection was on node $victim, killed"

# The first chat fetch (25 s after the start) meets the dead connection.
chat_off() { [ "$(log_entries "$chat_failed")" = 1 ]; }
wait_for 90 chat_off || fail "the chat feed did not take its failure path"
echo "the chat fetch failed and switched the feed off"

# --- the login, through the windows -----------------------------------------------------
# Points are a control's place in its window's client area (as in the window's .ui file)
# plus the skinned frame: a 2-pixel border and a 20-pixel caption bar.
window() { xdotool search --onlyvisible --name "^$1" 2>/dev/null | head -n 1; }
visible() { [ -n "$(window "$1")" ]; }
gone() { [ -z "$(window "$1")" ]; }
click() {
  local w
  w=$(window "$1") || true
  [ -n "$w" ] || fail "no window \"$1\""
  xdotool mousemove --sync --window "$w" "$2" "$3" click 1
}
wait_for 30 visible "Kalvira 5" || fail "no main window"
click "Kalvira 5" 120 60                 # lblMessage: the chat room opens
wait_for 30 visible "Чат комната" || fail "the chat room did not open"
click "Чат комната" 63 334               # "Отправить сообщение"
wait_for 30 visible "Отправка сообщения" || fail "the message window did not open"
click "Отправка сообщения" 314 39        # the login button beside the nick
wait_for 30 visible "Авторизация в ZamraStore" || fail "the login window did not open"
click "Авторизация в ZamraStore" 61 166  # "Вход", with the remembered address and password
wait_for 30 gone "Авторизация в ZamraStore" || fail "the login window stayed open"
visible "Ошибка" && fail "the login showed an error box"
[ "$(log_entries "$login_failed")" = 0 ] || fail "the login failed: $login_failed"
now=$(program_node) || fail "the program has no connection after the login"
[ "$now" != "$victim" ] || fail "the program is connected to the killed node"
echo "the login reconnected through the front to node $now and succeeded"

# A message sent now, through the same reconnected connection, under the login's nick.
w=$(window "Отправка сообщения")
xdotool mousemove --sync --window "$w" 222 72 click 1   # editMessage
xdotool windowfocus --sync "$w"
xdotool type --delay 50 "73"
click "Отправка сообщения" 127 114       # "Отправить"
wait_for 30 gone "Отправка сообщения" || fail "the message window stayed open"
[ "$(log)" = "$(log | grep -F "$chat_failed")" ] || fail "more errors logged: $(log)"

# --- the killed node comes back and holds everything -------------------------------------
"$source_dir/scripts/service-cluster.sh" revive-node "$cluster" "$victim" || fail "revive-node"
for n in 1 2 3; do
  rows=$(node_sql "$n" "SET SESSION wsrep_sync_wait = 1;
                        SELECT CONCAT(user, ': ', message) FROM ut_messages ORDER BY id")
  [ "$rows" = "Радио: Добро пожаловать в эфир!"$'\n'"$address: 73" ] ||
    fail "node $n holds: $rows"
done
echo "cluster_program_test: the feed failed once, the login reconnected to a live node, the message reached every node"
