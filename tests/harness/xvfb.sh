#!/usr/bin/env bash
# xvfb.sh start|stop <build dir>: one Xvfb per build tree for the GUI tests,
# bounded by a time-out so that nothing outlives a broken run, in the private
# form of xvfb_server.sh (abstract socket of the test run's network namespace
# only, a keymap folder of its own): another run's display of the same number
# in another namespace can neither be reached nor disturbed.
set -euo pipefail
cmd=$1; dir=$2
pidf=$dir/xvfb.pid; dispf=$dir/xvfb.display
case "$cmd" in
start)
  if [ -f "$pidf" ] && kill -0 "$(cat "$pidf")" 2>/dev/null; then exit 0; fi
  rm -f "$dispf"
  fifo=$(mktemp -u); mkfifo "$fifo"
  setsid bash "$(dirname "$0")/xvfb_server.sh" 3600 3 3>"$fifo" >/dev/null 2>&1 &
  echo $! >"$pidf"
  read -r -t 20 num <"$fifo" || { echo "Xvfb did not start" >&2; rm -f "$fifo"; exit 1; }
  rm -f "$fifo"
  echo ":$num" >"$dispf"
  echo "Xvfb on :$num"
  ;;
stop)
  if [ -f "$pidf" ]; then
    pid=$(cat "$pidf")
    kill -- -"$pid" 2>/dev/null || kill "$pid" 2>/dev/null || true
    rm -f "$pidf" "$dispf"
  fi
  echo "Xvfb stopped"
  ;;
*) echo "usage: xvfb.sh start|stop <build dir>" >&2; exit 2 ;;
esac
