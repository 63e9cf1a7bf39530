#!/usr/bin/env bash
# xvfb_server.sh <seconds> <fd> [WxHxD]: becomes an Xvfb bounded by <seconds>
# that writes its display number to the open descriptor <fd> (-displayfd: the
# first number free in this network namespace). The one way every test,
# benchmark, screenshot run and the demo start a display.
#
# Private form: the server listens on neither TCP nor a socket file in
# /tmp/.X11-unix, only on its network namespace's abstract socket (display
# numbers repeat between namespaces, and that folder and TCP ports are
# everybody's), does not reset when its last client goes (a session's mark
# on the root window stays), and compiles its keymap in a folder of its own:
# Xvfb writes /var/lib/xkb/server-<number>.xkm, named by the display number
# alone, loads it and deletes it, so two namespaces' servers of one number
# starting at once can load or delete each other's file and end with 1.
set -eu
seconds=$1 fd=$2 screen=${3:-1280x1024x24}
xvfb=(timeout "$seconds" Xvfb -displayfd "$fd" -screen 0 "$screen" -nolisten tcp -nolisten unix -noreset)
own_keymaps='mount -t tmpfs -o mode=0755 tmpfs /var/lib/xkb && exec "$@"'
# A mount namespace of its own (root: a plain one; otherwise inside a user
# namespace); where neither is allowed, the shared keymap folder.
for unshare in "unshare -m" "unshare -r -m"; do
  if $unshare sh -c 'mount -t tmpfs tmpfs /var/lib/xkb' 2>/dev/null; then
    exec $unshare sh -c "$own_keymaps" sh "${xvfb[@]}"
  fi
done
exec "${xvfb[@]}"
