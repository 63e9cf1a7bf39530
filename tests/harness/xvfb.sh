#!/usr/bin/env bash
# xvfb.sh start|stop <build dir>: one Xvfb per build tree for the GUI tests,
# bounded by a time-out so that nothing outlives a broken run.
set -euo pipefail
cmd=$1; dir=$2
pidf=$dir/xvfb.pid; dispf=$dir/xvfb.display
case "$cmd" in
start)
  if [ -f "$pidf" ] && kill -0 "$(cat "$pidf")" 2>/dev/null; then exit 0; fi
  rm -f "$dispf"
  fifo=$(mktemp -u); mkfifo "$fifo"
  setsid timeout 3600 Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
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
