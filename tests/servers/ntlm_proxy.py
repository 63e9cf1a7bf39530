#!/usr/bin/env python3
"""HTTP proxy and origin peers for the authentication tests.

Usage: ntlm_proxy.py --listen ADDR:PORT:MODE [--listen ...] [--user U] [--password P]
                     [--domain D] [--lifetime S] [--log FILE]

Proxy modes (answer absolute-URI requests and CONNECT once authenticated):
  ntlm        only "NTLM"; the client's NTLMv2 answer is checked against the
              password; an authenticated connection needs no further answer
  both        "Basic" and "NTLM" (either accepted)
  always407   answers every request with 407 (Basic offered)
  unknown     offers only a scheme nobody knows
  huge        NTLM whose challenge header is longer than any line the client keeps
  badb64      NTLM whose challenge has characters outside Base64
  open        no authentication at all
Origin modes (plain HTTP server):
  origin      /bytes/N, /redirect?URL, /echo
  origin-ntlm   the same behind a 401 NTLM challenge (checked like the proxy)
  origin-basic  the same behind a 401 Basic challenge
  origin-unknown  401 with an unknown scheme only
  origin-407    answers every request with 407 (Basic), as if it were the proxy

Every request's first line and its (Proxy-)Authorization scheme are written to
the log (default $NI_LOG_DIR/ntlm_proxy.log), one line each:
  <listener port> <mode> <request line> proxy-auth=<scheme|-> auth=<scheme|->
"""
import argparse
import base64
import hashlib
import hmac
import os
import socket
import struct
import threading

import peer_common

ARGS = None
LOCK = threading.Lock()


# ---- MD4 (hashlib may lack it) -------------------------------------------------

def md4(data):
    def f(x, y, z): return (x & y) | (~x & z)
    def g(x, y, z): return (x & y) | (x & z) | (y & z)
    def h(x, y, z): return x ^ y ^ z
    def rol(v, s): v &= 0xFFFFFFFF; return ((v << s) | (v >> (32 - s))) & 0xFFFFFFFF
    msg = bytearray(data)
    bitlen = (8 * len(data)) & 0xFFFFFFFFFFFFFFFF
    msg.append(0x80)
    while len(msg) % 64 != 56:
        msg.append(0)
    msg += struct.pack("<Q", bitlen)
    a, b, c, d = 0x67452301, 0xEFCDAB89, 0x98BADCFE, 0x10325476
    for off in range(0, len(msg), 64):
        x = struct.unpack("<16I", msg[off:off + 64])
        aa, bb, cc, dd = a, b, c, d
        for i in range(16):
            k = i
            s = (3, 7, 11, 19)[i % 4]
            if i % 4 == 0: a = rol(a + f(b, c, d) + x[k], s)
            elif i % 4 == 1: d = rol(d + f(a, b, c) + x[k], s)
            elif i % 4 == 2: c = rol(c + f(d, a, b) + x[k], s)
            else: b = rol(b + f(c, d, a) + x[k], s)
        for i in range(16):
            k = (i % 4) * 4 + i // 4
            s = (3, 5, 9, 13)[i % 4]
            if i % 4 == 0: a = rol(a + g(b, c, d) + x[k] + 0x5A827999, s)
            elif i % 4 == 1: d = rol(d + g(a, b, c) + x[k] + 0x5A827999, s)
            elif i % 4 == 2: c = rol(c + g(d, a, b) + x[k] + 0x5A827999, s)
            else: b = rol(b + g(c, d, a) + x[k] + 0x5A827999, s)
        order = (0, 8, 4, 12, 2, 10, 6, 14, 1, 9, 5, 13, 3, 11, 7, 15)
        for i in range(16):
            k = order[i]
            s = (3, 9, 11, 15)[i % 4]
            if i % 4 == 0: a = rol(a + h(b, c, d) + x[k] + 0x6ED9EBA1, s)
            elif i % 4 == 1: d = rol(d + h(a, b, c) + x[k] + 0x6ED9EBA1, s)
            elif i % 4 == 2: c = rol(c + h(d, a, b) + x[k] + 0x6ED9EBA1, s)
            else: b = rol(b + h(c, d, a) + x[k] + 0x6ED9EBA1, s)
        a, b, c, d = (a + aa) & 0xFFFFFFFF, (b + bb) & 0xFFFFFFFF, (c + cc) & 0xFFFFFFFF, (d + dd) & 0xFFFFFFFF
    return struct.pack("<4I", a, b, c, d)


# ---- NTLM server side -----------------------------------------------------------

def av_pair(kind, value):
    return struct.pack("<HH", kind, len(value)) + value


def challenge_message(server_challenge):
    target = "TESTDOM".encode("utf-16-le")
    info = av_pair(2, target) + av_pair(1, "PROXY".encode("utf-16-le")) + av_pair(0, b"")
    flags = 0x00000001 | 0x00000004 | 0x00000200 | 0x00008000 | 0x00010000 | 0x00080000 | 0x00800000 | 0x20000000 | 0x80000000
    header_len = 48
    msg = b"NTLMSSP\0" + struct.pack("<I", 2)
    msg += struct.pack("<HHI", len(target), len(target), header_len)
    msg += struct.pack("<I", flags) + server_challenge + b"\0" * 8
    msg += struct.pack("<HHI", len(info), len(info), header_len + len(target))
    return msg + target + info


def field(msg, off):
    ln, _, at = struct.unpack("<HHI", msg[off:off + 8])
    if at + ln > len(msg):
        raise ValueError("field out of range")
    return msg[at:at + ln]


def check_authenticate(msg, server_challenge):
    """True when the type 3 message carries a valid NTLMv2 answer for our user."""
    if not msg.startswith(b"NTLMSSP\0") or struct.unpack("<I", msg[8:12])[0] != 3:
        return False
    nt = field(msg, 20)
    domain = field(msg, 28).decode("utf-16-le", "replace")
    user = field(msg, 36).decode("utf-16-le", "replace")
    if len(nt) <= 24:  # NTLMv1 or nothing: not accepted
        return False
    if user.lower() != ARGS.user.lower():
        return False
    nt_hash = md4(ARGS.password.encode("utf-16-le"))
    key = hmac.new(nt_hash, (user.upper() + domain).encode("utf-16-le"), hashlib.md5).digest()
    proof = hmac.new(key, server_challenge + nt[16:], hashlib.md5).digest()
    return hmac.compare_digest(proof, nt[:16])


# ---- HTTP plumbing --------------------------------------------------------------

class Peer:
    def __init__(self, sock):
        self.sock = sock
        self.buf = b""

    def head(self):
        while b"\r\n\r\n" not in self.buf:
            data = self.sock.recv(65536)
            if not data:
                return None
            self.buf += data
        head, _, self.buf = self.buf.partition(b"\r\n\r\n")
        lines = head.decode("latin-1").split("\r\n")
        headers = []
        for line in lines[1:]:
            if ":" in line:
                k, v = line.split(":", 1)
                headers.append((k.strip().lower(), v.strip()))
        return lines[0], headers

    def body(self, n):
        while len(self.buf) < n:
            data = self.sock.recv(65536)
            if not data:
                break
            self.buf += data
        out, self.buf = self.buf[:n], self.buf[n:]
        return out

    def send(self, data):
        self.sock.sendall(data)


def get(headers, name):
    for k, v in headers:
        if k == name:
            return v
    return None


def scheme_of(value):
    return value.split(" ", 1)[0] if value else "-"


def log(port, mode, line, headers):
    path = ARGS.log or os.path.join(os.environ.get("NI_LOG_DIR", "."), "ntlm_proxy.log")
    entry = "%s %s %s proxy-auth=%s auth=%s\n" % (port, mode, line, scheme_of(get(headers, "proxy-authorization")),
                                                  scheme_of(get(headers, "authorization")))
    with LOCK:
        with open(path, "a") as f:
            f.write(entry)


def answer(peer, status, extra=(), body=b""):
    out = "HTTP/1.1 %s\r\n" % status
    for k, v in extra:
        out += "%s: %s\r\n" % (k, v)
    out += "Content-Length: %d\r\n\r\n" % len(body)
    peer.send(out.encode("latin-1") + body)


def origin_response(line, headers):
    method, target, _ = (line.split(" ") + ["", ""])[:3]
    path, _, query = target.partition("?")
    if path.startswith("/bytes/"):
        n = int(path[7:] or 0)
        return "200 OK", [], bytes(i % 251 for i in range(n))
    if path == "/redirect":
        return "302 Found", [("Location", query)], b""
    if path == "/echo":
        text = line + "\r\n" + "".join("%s: %s\r\n" % kv for kv in headers)
        return "200 OK", [], text.encode("latin-1")
    return "404 Not Found", [], b""


def fetch_origin(line, headers, body):
    """Forwards an absolute-URI request; returns status, headers and body."""
    method, target, _ = line.split(" ", 2)
    rest = target.split("://", 1)[1]
    hostport, _, path = rest.partition("/")
    host, _, port = hostport.partition(":")
    s = socket.create_connection((host, int(port or 80)), timeout=20)
    try:
        req = "%s /%s HTTP/1.1\r\nHost: %s\r\nConnection: close\r\n" % (method, path, hostport)
        for k, v in headers:
            if k in ("authorization", "content-type"):
                req += "%s: %s\r\n" % (k, v)
        req += "Content-Length: %d\r\n\r\n" % len(body) if body or method == "POST" else "\r\n"
        s.sendall(req.encode("latin-1") + body)
        data = b""
        while True:
            chunk = s.recv(65536)
            if not chunk:
                break
            data += chunk
    finally:
        s.close()
    head, _, payload = data.partition(b"\r\n\r\n")
    lines = head.decode("latin-1").split("\r\n")
    status = lines[0].split(" ", 1)[1] if " " in lines[0] else "502 Bad Gateway"
    kept = []
    for l in lines[1:]:
        k, _, v = l.partition(":")
        if k.strip().lower() not in ("connection", "content-length", "proxy-connection", "transfer-encoding"):
            kept.append((k.strip(), v.strip()))
    return status, kept, payload


def tunnel(peer, target):
    host, _, port = target.partition(":")
    up = socket.create_connection((host, int(port)), timeout=20)
    peer.send(b"HTTP/1.1 200 Connection established\r\n\r\n")
    if peer.buf:
        up.sendall(peer.buf)

    def pump(a, b):
        try:
            while True:
                d = a.recv(65536)
                if not d:
                    break
                b.sendall(d)
        except OSError:
            pass
        finally:
            for s in (a, b):
                try:
                    s.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

    t = threading.Thread(target=pump, args=(up, peer.sock), daemon=True)
    t.start()
    pump(peer.sock, up)
    t.join(5)
    up.close()


def serve(sock, port, mode):
    peer = Peer(sock)
    origin = mode.startswith("origin")
    hdr_name = "authorization" if origin else "proxy-authorization"
    challenge_hdr = "WWW-Authenticate" if origin else "Proxy-Authenticate"
    challenge_status = "401 Unauthorized" if origin else "407 Proxy Authentication Required"
    if mode == "origin-407":
        hdr_name, challenge_hdr, challenge_status = ("proxy-authorization", "Proxy-Authenticate",
                                                     "407 Proxy Authentication Required")
    authed = mode in ("open", "origin")
    server_challenge = os.urandom(8)
    try:
        while True:
            got = peer.head()
            if got is None:
                return
            line, headers = got
            log(port, mode, line, headers)
            body = peer.body(int(get(headers, "content-length") or 0))
            value = get(headers, hdr_name)
            if not authed:
                sch = scheme_of(value).upper()
                if mode in ("always407", "origin-407"):
                    answer(peer, challenge_status, [(challenge_hdr, 'Basic realm="test"')])
                    continue
                if mode in ("unknown", "origin-unknown"):
                    answer(peer, challenge_status, [(challenge_hdr, 'Fancy realm="test"')])
                    continue
                if sch == "BASIC" and mode in ("both", "origin-basic"):
                    user, _, pw = base64.b64decode(value.split(" ", 1)[1]).decode("latin-1").partition(":")
                    if user == ARGS.user and pw == ARGS.password:
                        authed = True
                    else:
                        answer(peer, challenge_status, [(challenge_hdr, 'Basic realm="test"')])
                        continue
                elif sch == "NTLM" and mode in ("ntlm", "both", "huge", "badb64", "origin-ntlm"):
                    token = base64.b64decode(value.split(" ", 1)[1])
                    kind = struct.unpack("<I", token[8:12])[0] if len(token) >= 12 else 0
                    if kind == 1:
                        if mode == "huge":
                            text = "NTLM " + "A" * 70000
                        elif mode == "badb64":
                            b64 = base64.b64encode(challenge_message(server_challenge)).decode()
                            text = "NTLM " + b64[:10] + "!*" + b64[10:]
                        else:
                            text = "NTLM " + base64.b64encode(challenge_message(server_challenge)).decode()
                        answer(peer, challenge_status, [(challenge_hdr, text)])
                        continue
                    if kind == 3 and check_authenticate(token, server_challenge):
                        authed = True
                    else:
                        answer(peer, challenge_status, [(challenge_hdr, "NTLM")], b"denied")
                        continue
                else:
                    offers = {"ntlm": ["NTLM"], "both": ['Basic realm="test"', "NTLM"], "huge": ["NTLM"],
                              "badb64": ["NTLM"], "origin-ntlm": ["NTLM"], "origin-basic": ['Basic realm="test"']}
                    answer(peer, challenge_status, [(challenge_hdr, o) for o in offers.get(mode, ["NTLM"])],
                           b"authenticate first")
                    continue
            if origin:
                status, extra, payload = origin_response(line, headers)
                close = (get(headers, "connection") or "").lower() == "close"
                answer(peer, status, extra + [("Connection", "close" if close else "Keep-Alive")], payload)
                if close:
                    return
                continue
            method, target, _ = line.split(" ", 2)
            if method == "CONNECT":
                tunnel(peer, target)
                return
            status, extra, payload = fetch_origin(line, headers, body)
            answer(peer, status, extra + [("Proxy-Connection", "Keep-Alive"), ("Connection", "Keep-Alive")], payload)
    except (OSError, ValueError, IndexError, struct.error):
        pass
    finally:
        try:
            sock.close()
        except OSError:
            pass


def listener(sock, port, mode):
    for c in peer_common.accepted(sock):
        c.settimeout(30)
        threading.Thread(target=serve, args=(c, port, mode), daemon=True).start()


def main():
    global ARGS
    ap = argparse.ArgumentParser()
    ap.add_argument("--listen", action="append", required=True)
    ap.add_argument("--user", default="proxyuser")
    ap.add_argument("--password", default="Secret-42")
    ap.add_argument("--lifetime", type=float, default=120)
    ap.add_argument("--log")
    ARGS = ap.parse_args()
    # One log per run: what an earlier run wrote must not count.
    open(ARGS.log or os.path.join(os.environ.get("NI_LOG_DIR", "."), "ntlm_proxy.log"), "w").close()
    for entry in ARGS.listen:
        addr, port, mode = entry.split(":")
        s = peer_common.bind_listener(addr, port, 16)
        threading.Thread(target=listener, args=(s, port, mode), daemon=True).start()
    peer_common.ready_then_live(ARGS.lifetime)


if __name__ == "__main__":
    main()
