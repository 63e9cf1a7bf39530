#!/usr/bin/env python3
"""Plain HTTP/1.1 test peer with behaviours chosen per request by path.

Usage: http_server.py --host 127.0.0.x --port N [--lifetime S]
                      [--close-port N] [--blackhole-port N] [--log NAME]

Prints READY once every socket listens and stops by itself after --lifetime
seconds. Every request is appended to $NI_LOG_DIR/<NAME or http-HOST-PORT>.log
as one line: "conn=<id> <METHOD> <target>" followed by the header lines,
separated by " | ".

Paths (query parameters in brackets):
  /echo              200, body "conn=<id>\n" + the raw request head + body
  /len[n]            200 with Content-Length, n bytes (default: "hello")
  /file[n]           n bytes as fast as possible (benchmarks)
  /chunked           chunked: sizes with extensions, a trailer line
  /close             no length, the body ends when the server closes
  /http10            HTTP/1.0 answer saying Keep-Alive (the client must close)
  /interim           100 Continue first, then 200
  /bypass[id,count,v10]  X-Bypass-Cache on the first <count> answers of <id>
  /redirect[code,to,lower]  <code> with Location <to> ("location:" if lower)
  /loop[n]           302 to /loop?n=<n-1> until n is 0, then 200
  /noloc             302 without Location
  /status[code,body] any status with a body
  /204               204 No Content
  /short[n,send]     Content-Length n, <send> bytes, then close
  /stall             Content-Length 10, 4 bytes, then silence
  /silent            reads the request and never answers
  /deaf[s]           reads the request, then reads nothing more for s seconds
                     (default 20), so a large send from the client fills up
  /bighead[n]        n header lines of 1000 bytes
  /longline[n]       a header line of n bytes that never ends
  /raw[hex]          writes the hex-decoded bytes as the whole answer, closes
--close-port: a listener that closes each connection right after accept.
--blackhole-port: a listener whose queue is full, so connects never complete.
"""
import argparse
import binascii
import os
import socket
import sys
import threading
import urllib.parse

import peer_common

LOCK = threading.Lock()
COUNTERS = {}
CONN_IDS = [0]
LOG_PATH = [None]
BLOCK = bytes(range(256)) * 4096  # 1 MiB


def log(line):
    if LOG_PATH[0]:
        with LOCK:
            with open(LOG_PATH[0], "a", encoding="latin-1") as f:
                f.write(line + "\n")


def pattern(n):
    """n bytes of a repeating 0..255 pattern."""
    reps, rest = divmod(n, 256)
    return bytes(range(256)) * reps + bytes(range(rest))


def read_request(conn, buf):
    while b"\r\n\r\n" not in buf:
        data = conn.recv(65536)
        if not data:
            return None, buf
        buf += data
        if len(buf) > 1 << 20:
            return None, buf
    head, _, rest = buf.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    method, target, version = (lines[0].split(" ", 2) + ["", ""])[:3]
    headers = {}
    for line in lines[1:]:
        k, _, v = line.partition(":")
        headers[k.strip().lower()] = v.strip()
    length = int(headers.get("content-length", "0") or 0)
    while len(rest) < length:
        data = conn.recv(65536)
        if not data:
            break
        rest += data
    body, rest = rest[:length], rest[length:]
    return (method, target, version, headers, head + b"\r\n\r\n", body), rest


def answer(status, reason, body=b"", extra=(), version="HTTP/1.1", length=True):
    head = f"{version} {status} {reason}\r\n"
    for h in extra:
        head += h + "\r\n"
    if length:
        head += f"Content-Length: {len(body)}\r\n"
    return head.encode("latin-1") + b"\r\n" + body


def handle(conn, cid, host, port):
    buf = b""
    conn.settimeout(60)
    try:
        while True:
            req, buf = read_request(conn, buf)
            if req is None:
                return
            method, target, version, headers, raw, body = req
            log(f"conn={cid} {method} {target} | " + " | ".join(
                l for l in raw.decode("latin-1").split("\r\n")[1:] if l))
            url = urllib.parse.urlsplit(target)
            path = url.path
            q = dict(urllib.parse.parse_qsl(url.query, keep_blank_values=True))
            if path == "/echo":
                conn.sendall(answer(200, "OK", f"conn={cid}\n".encode() + raw + body))
            elif path == "/len":
                data = pattern(int(q["n"])) if "n" in q else b"hello"
                conn.sendall(answer(200, "OK", data))
            elif path == "/file":
                n = int(q.get("n", "0"))
                conn.sendall(f"HTTP/1.1 200 OK\r\nContent-Length: {n}\r\n\r\n".encode())
                view = memoryview(BLOCK)
                while n > 0:
                    k = min(n, len(BLOCK))
                    conn.sendall(view[:k])
                    n -= k
            elif path == "/chunked":
                conn.sendall(b"HTTP/1.1 200 OK\r\nTransfer-Encoding: chunked\r\n\r\n"
                             b"5;name=value\r\nhello\r\n"
                             b"1a ; ext\r\n" + pattern(26) + b"\r\n"
                             b"0\r\nX-Trailer: done\r\n\r\n")
            elif path == "/close":
                conn.sendall(b"HTTP/1.1 200 OK\r\nConnection: close\r\n\r\n" + pattern(3000))
                return
            elif path == "/http10":
                conn.sendall(answer(200, "OK", b"old", ["Connection: Keep-Alive"],
                                    version="HTTP/1.0"))
            elif path == "/interim":
                conn.sendall(b"HTTP/1.1 100 Continue\r\n\r\n" +
                             answer(200, "OK", b"after-100", ["X-Info: yes"]))
            elif path == "/bypass":
                key = q.get("id", "")
                with LOCK:
                    COUNTERS[key] = COUNTERS.get(key, 0) + 1
                    seen = COUNTERS[key]
                extra = ["X-Bypass-Cache: 1"] if seen <= int(q.get("count", "0")) else []
                conn.sendall(answer(200, "OK", f"send {seen}".encode(), extra,
                                    version="HTTP/1.0" if "v10" in q else "HTTP/1.1"))
            elif path == "/redirect":
                name = "location" if "lower" in q else "Location"
                code = int(q.get("code", "302"))
                conn.sendall(answer(code, "Moved", b"moved", [f"{name}: {q.get('to', '')}"]))
            elif path == "/loop":
                n = int(q.get("n", "0"))
                if n <= 0:
                    conn.sendall(answer(200, "OK", b"loop done"))
                else:
                    conn.sendall(answer(302, "Found", b"",
                                        [f"Location: http://{host}:{port}/loop?n={n - 1}"]))
            elif path == "/noloc":
                conn.sendall(answer(302, "Found", b"nowhere"))
            elif path == "/status":
                code = int(q.get("code", "500"))
                conn.sendall(answer(code, "Status", q.get("body", "").encode("latin-1")))
            elif path == "/204":
                conn.sendall(b"HTTP/1.1 204 No Content\r\n\r\n")
            elif path == "/short":
                n, send = int(q.get("n", "10")), int(q.get("send", "4"))
                conn.sendall(f"HTTP/1.1 200 OK\r\nContent-Length: {n}\r\n\r\n".encode()
                             + pattern(send))
                return
            elif path == "/stall":
                conn.sendall(b"HTTP/1.1 200 OK\r\nContent-Length: 10\r\n\r\nabcd")
                while conn.recv(65536):
                    pass
                return
            elif path == "/silent":
                while conn.recv(65536):
                    pass
                return
            elif path == "/deaf":
                threading.Event().wait(float(q.get("s", "20")))
                return
            elif path == "/bighead":
                n = int(q.get("n", "300"))
                conn.sendall(b"HTTP/1.1 200 OK\r\n" + (b"X-Fill: " + b"f" * 990 + b"\r\n") * n
                             + b"Content-Length: 0\r\n\r\n")
                return
            elif path == "/longline":
                n = int(q.get("n", "100000"))
                conn.sendall(b"HTTP/1.1 200 OK\r\nX-Long: " + b"l" * n)
                while conn.recv(65536):
                    pass
                return
            elif path == "/raw":
                conn.sendall(binascii.unhexlify(q.get("hex", "")))
                return
            else:
                conn.sendall(answer(404, "Not Found", b"no such path"))
    except (OSError, ValueError):
        return
    finally:
        try:
            conn.shutdown(socket.SHUT_RDWR)
        except OSError:
            pass
        conn.close()


def serve(listener, host, port):
    for conn in peer_common.accepted(listener):
        with LOCK:
            CONN_IDS[0] += 1
            cid = CONN_IDS[0]
        conn.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        threading.Thread(target=handle, args=(conn, cid, host, port), daemon=True).start()


def serve_close(listener):
    for conn in peer_common.accepted(listener):
        conn.close()


def listen(host, port, backlog=64):
    return peer_common.bind_listener(host, port, backlog)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--host", default="127.0.0.1")
    ap.add_argument("--port", type=int, required=True)
    ap.add_argument("--lifetime", type=float, default=120)
    ap.add_argument("--close-port", type=int)
    ap.add_argument("--blackhole-port", type=int)
    ap.add_argument("--log")
    a = ap.parse_args()
    logdir = os.environ.get("NI_LOG_DIR")
    if logdir:
        os.makedirs(logdir, exist_ok=True)
        LOG_PATH[0] = os.path.join(logdir, (a.log or f"http-{a.host}-{a.port}") + ".log")
        open(LOG_PATH[0], "w").close()  # each run starts a log of its own
    main_sock = listen(a.host, a.port)
    threading.Thread(target=serve, args=(main_sock, a.host, a.port), daemon=True).start()
    keep = []
    if a.close_port:
        s = listen(a.host, a.close_port)
        threading.Thread(target=serve_close, args=(s,), daemon=True).start()
        keep.append(s)
    if a.blackhole_port:
        # A queue that is full and never drained: further connects get no
        # answer at all, so the client's connect wait runs into its time-out.
        s = listen(a.host, a.blackhole_port, backlog=0)
        keep.append(s)
        for _ in range(8):
            c = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
            c.setblocking(False)
            try:
                c.connect((a.host, a.blackhole_port))
            except BlockingIOError:
                pass
            keep.append(c)
    peer_common.ready_then_live(a.lifetime)


if __name__ == "__main__":
    sys.exit(main())
