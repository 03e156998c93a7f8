#!/usr/bin/env bash
# A local demo of the radio's online service: a private MariaDB server of its own (see
# scripts/test-db.sh: 127.0.0.1, a free port, everything inside DIR) holding the schema
# with the chat's rules, a few chat messages, a demo account, a version row equal to the
# program's own (so the update check finds nothing newer), two plug-ins, and a listener
# account (kalvira-admin listener-account) that may do what the program does and
# nothing else. The program connects with the listener account, as it does with a real
# service; the server's administrative account is only for kalvira-admin.
#
#   scripts/demo-service.sh start DIR [KALVIRA_ADMIN]   prints the program's
#                                                       KALVIRA_SERVICE URL (the listener
#                                                       account) on standard output; the
#                                                       demo account and kalvira-admin's
#                                                       URL on standard error
#   scripts/demo-service.sh stop DIR
#
# KALVIRA_ADMIN is the kalvira-admin program (default: the release build's).
set -euo pipefail
cd "$(dirname "$0")/.."

cmd=${1:?usage: demo-service.sh start|stop DIR [KALVIRA_ADMIN]}
dir=$(realpath -m "${2:?usage: demo-service.sh start|stop DIR [KALVIRA_ADMIN]}")
admin=${3:-$PWD/build/release/tools/kalvira-admin/kalvira-admin}

# The program's own version number: the demo announces exactly it.
program_version=50091215
demo_address=demo@kalvira.example.org
demo_password=Radio-Demo-5
listener=kalvira_listener

start() {
  [ -x "$admin" ] || { echo "demo-service: $admin is not built" >&2; exit 1; }
  local url
  url=$(scripts/test-db.sh start "$dir")
  # A failure after this point must not leave the server running.
  trap 'scripts/test-db.sh stop "$dir"' ERR
  export KALVIRA_SERVICE=$url
  "$admin" schema >/dev/null
  printf '%s\n' "$demo_password" | "$admin" user add "$demo_address" - >/dev/null
  "$admin" message post "Радио" "Добро пожаловать в эфир Kalvira!" >/dev/null
  "$admin" message post "Слушатель" "Всем привет! Отличная музыка сегодня." >/dev/null
  "$admin" message post "DJ" "<b>Вечером</b> в эфире - только классика." >/dev/null
  "$admin" version set "$program_version" https://kalvira.example.org/download >/dev/null
  "$admin" plugin add "Эквалайзер" 2048 1.0 https://kalvira.example.org/plugins/eq.zip >/dev/null
  "$admin" plugin add "Визуализация" 512 0.9 https://kalvira.example.org/plugins/vis.zip >/dev/null
  local listener_password
  listener_password=Listener-$(od -An -N6 -tx1 /dev/urandom | tr -d ' \n')
  printf '%s\n' "$listener_password" | "$admin" listener-account "$listener" >/dev/null
  trap - ERR
  echo "demo-service: demo account $demo_address, password $demo_password" >&2
  echo "demo-service: kalvira-admin's account: KALVIRA_SERVICE=$url" >&2
  # The server's URL with the listener account in place of the administrative one.
  echo "mysql://$listener:$listener_password@${url##*@}"
}

case "$cmd" in
  start) start ;;
  stop) scripts/test-db.sh stop "$dir" ;;
  *) echo "usage: demo-service.sh start|stop DIR [KALVIRA_ADMIN]" >&2; exit 2 ;;
esac
