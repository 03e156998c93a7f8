# Shell helpers of the scripts that start private servers on 127.0.0.1 (test-db.sh,
# service-cluster.sh). Sourced, not run; the sourcing script defines `die MESSAGE`.

# Prints the path of the first of the given commands that exists.
find_program() {
  local c
  for c in "$@"; do
    command -v "$c" >/dev/null 2>&1 && { command -v "$c"; return; }
  done
  die "$1 not found (scripts/install-deps.sh installs it)"
}

port_is_free() { ! (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null; }

# Sets REPLY to a port on 127.0.0.1 that nothing listens on and that no earlier call of
# this script chose, below the range the kernel hands out for outgoing connections, so
# that no connection (the servers open many among themselves) takes it between this check
# and the server's bind. Not in a command substitution: the ports chosen are remembered
# in this shell.
chosen_ports=" "
free_port() {
  local port low
  read -r low _ </proc/sys/net/ipv4/ip_local_port_range
  [ "$low" -gt 12000 ] || low=32768
  for _ in $(seq 1 200); do
    port=$((10000 + RANDOM % (low - 10000)))
    if [[ $chosen_ports != *" $port "* ]] && port_is_free "$port"; then
      chosen_ports+="$port "
      REPLY=$port
      return
    fi
  done
  die "no free port found"
}
