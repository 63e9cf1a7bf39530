#!/usr/bin/env python3
"""TLS 1.2 test peer: an HTTPS server whose records the test can shape.

Usage: tls_server.py --listen ADDR:PORT:KIND [--listen ...] [--lifetime S] [--log FILE]

KIND is a certificate of the test CA (good, wronghost, expired, untrusted,
chained, chained-full; see tls_ca.sh) or a broken handshake:
  trunc      reads the client hello, sends the first 40 bytes of its answer, closes
  plain      answers the client hello with a plain-text HTTP error (no TLS at all)

Paths served after the handshake (HTTP/1.1, keep-alive unless the client or the
path says otherwise):
  /bytes/N        N body bytes (byte i is i % 251), Content-Length
  /chunked/N      the same, chunked
  /split/N        the same, every TLS record sent in two TCP pieces with a pause
  /coalesce/K     head and K small body records, all in one TCP send
  /garbage        head, then a record of random bytes
  /alert/N        Content-Length N, a tenth of it, then a closing alert
  /cut/N          Content-Length N, a tenth of it, then TCP close without alert
  /eof-alert/N    no length: N bytes, then a closing alert (the body's proper end)
  /eof-cut/N      no length: N bytes, then TCP close without alert
  /redirect?URL   302 with Location URL
  /basic-close/N  401 (Basic) and close until the right credentials come, then N bytes
  /echo           the request head as the body
  /proxy-auth     407 with a Basic proxy challenge (an origin posing as the proxy)
  /stream/N       N body bytes made and sent a megabyte at a time (benchmarks)
Every request head is appended to the log file (default $NI_LOG_DIR/tls_server.log).
The certificates are read from $NI_BUILD_DIR/testca (made by tls_ca.sh if missing).
"""
import argparse
import base64
import os
import socket
import ssl
import subprocess
import sys
import threading
import time

import peer_common

HERE = os.path.dirname(os.path.abspath(__file__))


def body_bytes(n):
    pattern = bytes(i % 251 for i in range(251 * 64))
    reps = n // len(pattern) + 1
    return (pattern * reps)[:n]


class Conn:
    """One TLS connection driven through memory BIOs, so that the bytes that
    reach the socket can be split or gathered at will."""

    def __init__(self, sock, ctx, log, lock):
        self.sock = sock
        self.inc = ssl.MemoryBIO()
        self.out = ssl.MemoryBIO()
        self.tls = ctx.wrap_bio(self.inc, self.out, server_side=True)
        self.log = log
        self.lock = lock
        self.sock.settimeout(30)

    def pending(self):
        return self.out.read()

    def flush(self):
        data = self.pending()
        if data:
            self.sock.sendall(data)

    def close_notify(self):
        """Sends the close_notify alert and leaves the peer time to read it."""
        try:
            self.tls.unwrap()
        except ssl.SSLWantReadError:
            pass
        self.flush()
        time.sleep(0.5)

    def fill(self):
        data = self.sock.recv(65536)
        if not data:
            raise EOFError
        self.inc.write(data)

    def handshake(self):
        while True:
            try:
                self.tls.do_handshake()
                self.flush()
                return
            except ssl.SSLWantReadError:
                self.flush()
                self.fill()

    def read(self, n=65536):
        while True:
            try:
                return self.tls.read(n)
            except ssl.SSLWantReadError:
                self.flush()
                self.fill()
            except ssl.SSLZeroReturnError:
                return b""

    def records(self, data, size=16384):
        """Encrypts data as records of at most size bytes; returns the raw bytes."""
        for i in range(0, len(data), size):
            self.tls.write(data[i:i + size])
        return self.pending()

    def send(self, data):
        self.sock.sendall(self.records(data))

    def read_head(self, buf):
        while b"\r\n\r\n" not in buf:
            chunk = self.read()
            if not chunk:
                return None, buf
            buf += chunk
        head, _, rest = buf.partition(b"\r\n\r\n")
        return head + b"\r\n\r\n", rest


def respond(conn, head, rest):
    lines = head.decode("latin-1").split("\r\n")
    method, target, _ = (lines[0].split(" ") + ["", "", ""])[:3]
    headers = {}
    for line in lines[1:]:
        if ":" in line:
            k, v = line.split(":", 1)
            headers[k.strip().lower()] = v.strip()
    length = int(headers.get("content-length", "0") or 0)
    while len(rest) < length:
        chunk = conn.read()
        if not chunk:
            return False, b""
        rest += chunk
    rest = rest[length:]
    keep = headers.get("connection", "").lower() != "close"
    path, _, query = target.partition("?")
    parts = path.strip("/").split("/")
    verb = parts[0]
    arg = int(parts[1]) if len(parts) > 1 and parts[1].isdigit() else 0

    def head_for(status, extra, n=None):
        h = "HTTP/1.1 %s\r\n" % status
        if n is not None:
            h += "Content-Length: %d\r\n" % n
        h += extra
        h += "Connection: %s\r\n\r\n" % ("Keep-Alive" if keep else "close")
        return h.encode()

    if verb == "bytes":
        body = body_bytes(arg)
        conn.send(head_for("200 OK", "", len(body)) + body)
    elif verb == "stream":
        # Large bodies for throughput figures: made and sent a megabyte at a time.
        conn.send(head_for("200 OK", "", arg))
        block = body_bytes(1 << 20)
        left = arg
        while left > 0:
            piece = block[:min(left, len(block))]
            conn.tls.write(piece)
            conn.sock.sendall(conn.pending())
            left -= len(piece)
    elif verb == "chunked":
        body = body_bytes(arg)
        out = head_for("200 OK", "Transfer-Encoding: chunked\r\n")
        for i in range(0, len(body), 5000):
            piece = body[i:i + 5000]
            out += b"%x\r\n" % len(piece) + piece + b"\r\n"
        out += b"0\r\n\r\n"
        conn.send(out)
    elif verb == "split":
        body = body_bytes(arg)
        conn.tls.write(head_for("200 OK", "", len(body)))
        raw = [conn.pending()]
        for i in range(0, len(body), 4000):
            conn.tls.write(body[i:i + 4000])
            raw.append(conn.pending())
        for rec in raw:
            cut = max(1, len(rec) // 2)
            conn.sock.sendall(rec[:cut])
            time.sleep(0.03)
            conn.sock.sendall(rec[cut:])
            time.sleep(0.03)
    elif verb == "coalesce":
        count = max(arg, 1)
        body = b"".join(b"<%04d>" % i for i in range(count))
        conn.tls.write(head_for("200 OK", "", len(body)))
        for i in range(count):
            conn.tls.write(body[i * 6:(i + 1) * 6])
        conn.sock.sendall(conn.pending())
    elif verb == "garbage":
        conn.send(head_for("200 OK", "", 1000))
        time.sleep(0.05)
        junk = os.urandom(300)
        conn.sock.sendall(b"\x17\x03\x03" + len(junk).to_bytes(2, "big") + junk)
        time.sleep(0.5)
        return False, b""
    elif verb in ("alert", "cut"):
        n = arg or 1000
        body = body_bytes(n)
        conn.send(head_for("200 OK", "", n) + body[:n // 10])
        time.sleep(0.05)
        if verb == "alert":
            conn.close_notify()
        return False, b""
    elif verb in ("eof-alert", "eof-cut"):
        keep = False
        conn.send(head_for("200 OK", "") + body_bytes(arg))
        time.sleep(0.05)
        if verb == "eof-alert":
            conn.close_notify()
        return False, b""
    elif verb == "basic-close":
        # Asks for Basic credentials and hangs up with the challenge, so that
        # a client behind a proxy has to open its tunnel again.
        want = "Basic " + base64.b64encode(b"proxyuser:Secret-42").decode()
        if headers.get("authorization") != want:
            keep = False
            conn.send(head_for("401 Unauthorized", 'WWW-Authenticate: Basic realm="tls"\r\n', 0))
            return False, b""
        body = body_bytes(arg)
        conn.send(head_for("200 OK", "", len(body)) + body)
    elif verb == "proxy-auth":
        conn.send(head_for("407 Proxy Authentication Required", 'Proxy-Authenticate: Basic realm="origin"\r\n', 0))
    elif verb == "redirect":
        conn.send(head_for("302 Found", "Location: %s\r\n" % query, 0))
    elif verb == "echo":
        conn.send(head_for("200 OK", "Content-Type: text/plain\r\n", len(head)) + head)
    else:
        conn.send(head_for("404 Not Found", "", 0))
    return keep, rest


def serve_tls(sock, ctx, log, lock):
    conn = Conn(sock, ctx, log, lock)
    try:
        conn.handshake()
        buf = b""
        while True:
            head, buf = conn.read_head(buf)
            if head is None:
                break
            with lock:
                with open(log, "ab") as f:
                    f.write(head)
            keep, buf = respond(conn, head, buf)
            if not keep:
                break
    except (EOFError, OSError, ssl.SSLError):
        pass
    finally:
        try:
            sock.close()
        except OSError:
            pass


def serve_broken(sock, kind, ctx):
    sock.settimeout(10)
    try:
        hello = sock.recv(65536)
        if not hello:
            return
        if kind == "plain":
            sock.sendall(b"HTTP/1.1 400 Bad Request\r\nContent-Length: 0\r\n\r\n")
        else:
            inc, out = ssl.MemoryBIO(), ssl.MemoryBIO()
            tls = ctx.wrap_bio(inc, out, server_side=True)
            inc.write(hello)
            try:
                tls.do_handshake()
            except ssl.SSLError:
                pass
            sock.sendall(out.read()[:40])
        time.sleep(0.2)
    except OSError:
        pass
    finally:
        sock.close()


def make_ctx(certdir, name):
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    key = name[:-5] if name.endswith("-full") else name
    cert = os.path.join(certdir, name + ".pem")
    if name == "untrusted":
        # The leaf with its (untrusted) root, so that the client sees a whole
        # chain ending at a root it does not trust, not a chain cut short.
        cert = os.path.join(os.environ.get("NI_LOG_DIR", certdir), "untrusted-with-root.%d.pem" % os.getpid())
        with open(cert, "wb") as out:
            for part in ("untrusted.pem", "otherca.pem"):
                with open(os.path.join(certdir, part), "rb") as f:
                    out.write(f.read())
    ctx.load_cert_chain(cert, os.path.join(certdir, key + ".key"))
    return ctx


def listener(sock, kind, ctx, log, lock):
    for client in peer_common.accepted(sock):
        client.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
        if kind in ("trunc", "plain"):
            target = lambda c=client: serve_broken(c, kind, ctx)
        else:
            target = lambda c=client: serve_tls(c, ctx, log, lock)
        threading.Thread(target=target, daemon=True).start()


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", action="append", required=True)
    ap.add_argument("--lifetime", type=float, default=120)
    ap.add_argument("--log")
    a = ap.parse_args()
    build = os.environ.get("NI_BUILD_DIR", os.getcwd())
    certdir = os.path.join(build, "testca")
    subprocess.run(["bash", os.path.join(HERE, "tls_ca.sh"), certdir], check=True, timeout=120)
    log = a.log or os.path.join(os.environ.get("NI_LOG_DIR", "."), "tls_server.log")
    lock = threading.Lock()
    for entry in a.listen:
        addr, port, kind = entry.split(":")
        ctx = make_ctx(certdir, "good" if kind in ("trunc", "plain") else kind)
        s = peer_common.bind_listener(addr, port, 32)
        threading.Thread(target=listener, args=(s, kind, ctx, log, lock), daemon=True).start()
    peer_common.ready_then_live(a.lifetime)


if __name__ == "__main__":
    main()
