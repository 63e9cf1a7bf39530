"""What the test peers share: listening sockets that wait briefly for their
address, the READY line the test harness waits for, a bounded lifetime, and
stopping a child's process group.

The peers are run as scripts, so this folder is first on their sys.path and
`import peer_common` finds this file; the harness adds the folder itself.
"""
import os
import select
import signal
import socket
import subprocess
import time


def bind_listener(addr, port, backlog):
    """A listening TCP socket on addr:port. A listener of an earlier run may
    still be going away, so a taken address is tried again for 5 s."""
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    for attempt in range(50):
        try:
            s.bind((addr, int(port)))
            break
        except OSError:
            if attempt == 49:
                s.close()
                raise
            time.sleep(0.1)
    s.listen(backlog)
    return s


def accepted(sock):
    """The connections sock accepts, until it is closed."""
    while True:
        try:
            conn, _ = sock.accept()
        except OSError:
            return
        yield conn


def ready(detail=None):
    """Tells the harness (which reads up to a line starting with READY) that
    every listener is open."""
    print("READY" if detail is None else f"READY {detail}", flush=True)


def ready_then_live(lifetime):
    """Announces readiness, serves from the daemon threads for `lifetime`
    seconds, then ends the whole process (threads included)."""
    ready()
    time.sleep(lifetime)
    os._exit(0)


def wait_ready(p, seconds):
    """The READY line of child p (started with stdout=PIPE, text=True), or
    None when p ends or stays silent for `seconds` first."""
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        r, _, _ = select.select([p.stdout], [], [], 0.2)
        if r:
            line = p.stdout.readline()
            if not line:
                return None
            if line.strip().startswith("READY"):
                return line.strip()
        elif p.poll() is not None:
            return None
    return None


def stop_group(p):
    """Ends child p's process group: SIGTERM, and SIGKILL after 5 s."""
    if p.poll() is None:
        try:
            os.killpg(p.pid, signal.SIGTERM)
            p.wait(5)
        except (ProcessLookupError, subprocess.TimeoutExpired):
            try:
                os.killpg(p.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            p.wait()
