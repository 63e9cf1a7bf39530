#!/usr/bin/env python3
"""Debian's squid as a Basic-authenticating proxy (absolute-URI requests and
CONNECT to any port), for one test run.

Usage: squid_proxy.py --addr A --port P [--user U --password P] [--lifetime S]
Users and passwords are checked by basic_ncsa_auth against an htpasswd file
made here. The configuration, logs and pid live in a fresh folder below
$NI_LOG_DIR; squid is stopped when the lifetime ends or this script is ended.
"""
import argparse
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import time

import peer_common


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--addr", default="127.0.0.51")
    ap.add_argument("--port", type=int, default=3128)
    ap.add_argument("--user", default="proxyuser")
    ap.add_argument("--password", default="Secret-42")
    ap.add_argument("--lifetime", type=float, default=120)
    a = ap.parse_args()
    base = os.environ.get("NI_LOG_DIR") or tempfile.gettempdir()
    work = tempfile.mkdtemp(prefix="squid-", dir=base)
    os.chmod(work, 0o777)  # squid drops to its own user
    passwd = os.path.join(work, "passwd")
    subprocess.run(["htpasswd", "-b", "-c", passwd, a.user, a.password], check=True,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=60)
    os.chmod(passwd, 0o644)
    conf = os.path.join(work, "squid.conf")
    with open(conf, "w") as f:
        f.write(f"""http_port {a.addr}:{a.port}
pid_filename {work}/squid.pid
cache_log {work}/cache.log
access_log stdio:{work}/access.log
cache_store_log none
netdb_filename none
coredump_dir {work}
cache deny all
cache_mem 8 MB
visible_hostname ni-test-proxy
shutdown_lifetime 1 seconds
dns_v4_first on
auth_param basic program /usr/lib/squid/basic_ncsa_auth {passwd}
auth_param basic children 2 startup=1 idle=1
auth_param basic realm ni-test
acl authed proxy_auth REQUIRED
http_access allow authed
http_access deny all
""")
    p = subprocess.Popen(["squid", "-N", "-f", conf], stdin=subprocess.DEVNULL,
                         stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, start_new_session=True)

    def stop(*_):
        peer_common.stop_group(p)
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    deadline = time.monotonic() + 20
    while time.monotonic() < deadline:
        if p.poll() is not None:
            print("squid exited early; see " + work, file=sys.stderr)
            sys.exit(1)
        try:
            socket.create_connection((a.addr, a.port), timeout=0.5).close()
            break
        except OSError:
            time.sleep(0.1)
    else:
        stop()
    peer_common.ready()
    end = time.monotonic() + a.lifetime
    while time.monotonic() < end and p.poll() is None:
        time.sleep(0.5)
    stop()


if __name__ == "__main__":
    main()
