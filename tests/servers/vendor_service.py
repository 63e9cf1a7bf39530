#!/usr/bin/env python3
"""The fake vendor service: version service, package server and banner service.

One peer for the demo and for the version, engine and end-to-end tests.
Standard-library Python; prints "READY <addr>:<port>,..." once every listener
is open and ends by itself after --lifetime seconds.

Requests it answers (on port --port, default 80, of every address of --host,
and with --https also on --https-port, default 443, with the test CA's "good"
certificate, TLS 1.2):

  POST /versioncheckxml        the VERSIONREPLY configured below
  GET  /packages/<name>        the --package file, served as --package-mode says
  GET  /packages/<mode>/<name> the same with that mode for this request only
  GET  /banner?product=..&version=..&lng=..   the --banner image (400 when a
                               query field is missing, 404 without --banner)
  anything else                404

Listening:
  --host A[,B...]     loopback addresses to listen on (default 127.0.0.1)
  --port N            plain HTTP port (default 80)
  --https             also serve TLS on --https-port (certificates from
                      $NI_BUILD_DIR/testca, made by tls_ca.sh when missing)
  --https-port N      (default 443)
  --lifetime S        seconds before the process ends by itself (default 300)
  --log-dir DIR       where the logs go (default $NI_LOG_DIR, else .)

The version reply (command-line values; --reply-file overrides them per request):
  --offer-version V   "Version" (default 5.0.95.0)
  --offer-link URL    "DwnlLink"; default http://<Host of the request>/packages/<name>
                      (on the https listener https://...); "" sends an empty link
  --offer-link-alt URL, --offer-details-link URL   "DwnlLinkAlt", "SpecLink" (default "")
  --offer-size N      "Size" in bytes, decimal or 0x-hex (default: the package's size)
  --reply MODE        normal | delete (VERSIONREPLY carries DELETE="1") | garbage
                      (a cut document) | nolink (no DwnlLink node at all) |
                      status500 (HTTP 500)
  --reply-raw FILE    send the bytes of FILE as the reply body, as they are
  --reply-pad N       pad the reply body with spaces after its root element to
                      exactly N bytes (a longer body is sent as it is)
  --reply-status N    HTTP status of the reply (default 200)
  --reply-file FILE   JSON object read again at every POST (when the file
                      exists; a relative FILE is in the log directory): keys version, link, linkAlt, detailsLink, size,
                      mode, raw (text of the body), rawFile, pad, status,
                      sectionId (default "01000103"); missing keys keep the
                      command-line values

The package (GET /packages/...):
  --package FILE      the package file
  --package-mode MODE normal | truncated (Content-Length of the whole file, sends
                      --truncate-at bytes, default half, then closes) | slow
                      (4096-byte pieces every --slow-delay s, default 0.2) |
                      chunked (Transfer-Encoding: chunked) | redirect (302 to
                      --redirect-to followed by /packages/<name>) | oversize
                      (the file and --oversize-extra more bytes, default 65536,
                      with the Content-Length of all of it)
  --redirect-to URL   base of the redirect target, e.g. https://127.0.0.73 or
                      http://127.0.0.74:8080
  --throttle S        seconds to sleep per 64 KiB in the normal mode (default 0)

Logs, in the log directory:
  vendor_service.log           one JSON line per request: seq, method, path,
                               query, headers, listener ("http"/"https"), body
                               (UTF-8, undecodable bytes replaced)
  vendor_request_<seq>.bin     the exact body of every POST
"""
import argparse
import http.server
import json
import os
import socket
import socketserver
import ssl
import subprocess
import sys
import threading
import time
from urllib.parse import urlparse, parse_qs

import peer_common

HERE = os.path.dirname(os.path.abspath(__file__))
ARGS = None
LOCK = threading.Lock()
STATE = {"seq": 0}
MODES = ("normal", "truncated", "slow", "chunked", "redirect", "oversize")


def reply_settings():
    """The reply as configured: command line, then the reply file's keys."""
    s = {
        "version": ARGS.offer_version,
        "link": ARGS.offer_link,
        "linkAlt": ARGS.offer_link_alt,
        "detailsLink": ARGS.offer_details_link,
        "size": ARGS.offer_size,
        "mode": ARGS.reply,
        "raw": None,
        "rawFile": ARGS.reply_raw,
        "pad": ARGS.reply_pad,
        "status": ARGS.reply_status,
        "sectionId": "01000103",
    }
    if ARGS.reply_file and os.path.exists(ARGS.reply_file):
        with open(ARGS.reply_file, encoding="utf-8") as f:
            s.update(json.load(f))
    return s


def package_name():
    return os.path.basename(ARGS.package) if ARGS.package else "package.msi"


def package_size():
    return os.path.getsize(ARGS.package) if ARGS.package and os.path.exists(ARGS.package) else 0


def parse_size(v):
    if v is None:
        return package_size()
    if isinstance(v, int):
        return v
    return int(v, 0)


def xml_attr(text):
    return (str(text).replace("&", "&amp;").replace('"', "&quot;")
            .replace("<", "&lt;").replace(">", "&gt;"))


def reply_body(s, default_link):
    if s.get("raw") is not None:
        body = s["raw"].encode("utf-8")
    elif s.get("rawFile"):
        with open(s["rawFile"], "rb") as f:
            body = f.read()
    elif s["mode"] == "garbage":
        body = b"<VERSIONSERVICE><SECTION"
    else:
        link = default_link if s["link"] is None else s["link"]
        delete = ' DELETE="1"' if s["mode"] == "delete" else ""
        nodes = [("Version", s["version"], "STRING")]
        if s["mode"] != "nolink":
            nodes.append(("DwnlLink", link, "STRING"))
        nodes += [("DwnlLinkAlt", s["linkAlt"], "STRING"),
                  ("SpecLink", s["detailsLink"], "STRING"),
                  ("Size", "%X" % parse_size(s["size"]), "DWORD")]
        lines = ['<?xml version="1.0" encoding="utf-8"?>', "<VERSIONSERVICE>",
                 ' <SECTION ID="%s">' % xml_attr(s["sectionId"]), "  <VERSIONREPLY%s>" % delete]
        lines += ['   <NODE NAME="%s" VALUE="%s" TYPE="%s" />' % (n, xml_attr(v), t)
                  for n, v, t in nodes]
        lines += ["  </VERSIONREPLY>", " </SECTION>", "</VERSIONSERVICE>", ""]
        body = "\n".join(lines).encode("utf-8")
    pad = s.get("pad")
    if pad and len(body) < int(pad):
        body += b" " * (int(pad) - len(body))
    return body


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    timeout = 30

    def setup(self):
        super().setup()
        if isinstance(self.request, ssl.SSLSocket):
            # The handshake runs here, on the connection's own thread, so a
            # silent client cannot stall the accepting thread.
            self.request.do_handshake()

    def handle(self):
        try:
            super().handle()
        except (OSError, ssl.SSLError):
            pass  # the client hung up (it stops reading a reply too long for it)

    def log_message(self, *a):
        pass

    def listener(self):
        return "https" if isinstance(self.request, ssl.SSLSocket) else "http"

    def record(self, body=b""):
        url = urlparse(self.path)
        with LOCK:
            STATE["seq"] += 1
            seq = STATE["seq"]
            entry = {"seq": seq, "method": self.command, "path": url.path, "query": url.query,
                     "target": self.path, "headers": dict(self.headers.items()),
                     "listener": self.listener(), "body": body.decode("utf-8", "replace")}
            with open(os.path.join(ARGS.log_dir, "vendor_service.log"), "a", encoding="utf-8") as f:
                f.write(json.dumps(entry) + "\n")
            if self.command == "POST":
                with open(os.path.join(ARGS.log_dir, "vendor_request_%d.bin" % seq), "wb") as f:
                    f.write(body)

    def send(self, code, body, ctype="application/octet-stream", extra=()):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        for k, v in extra:
            self.send_header(k, v)
        self.end_headers()
        self.wfile.write(body)

    def host_name(self):
        return (self.headers.get("Host") or ARGS.hosts[0]).rsplit(":", 1)[0]

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        self.record(body)
        if urlparse(self.path).path.lstrip("/") != "versioncheckxml":
            return self.send(404, b"not found", "text/plain")
        s = reply_settings()
        if s["mode"] == "status500":
            return self.send(500, b"service unavailable", "text/plain")
        default_link = "%s://%s/packages/%s" % (self.listener(), self.host_name(), package_name())
        self.send(int(s["status"]), reply_body(s, default_link), "text/xml")

    def do_GET(self):
        self.record()
        url = urlparse(self.path)
        parts = url.path.strip("/").split("/")
        if parts[0] == "packages" and len(parts) in (2, 3):
            mode = parts[1] if len(parts) == 3 else ARGS.package_mode
            if (mode not in MODES or not ARGS.package or parts[-1] != package_name() or
                    (mode == "redirect" and not ARGS.redirect_to)):
                return self.send(404, b"not found", "text/plain")
            return self.package(mode)
        if url.path == "/banner" and ARGS.banner:
            q = parse_qs(url.query)
            if not all(k in q for k in ("product", "version", "lng")):
                return self.send(400, b"bad banner query", "text/plain")
            with open(ARGS.banner, "rb") as f:
                return self.send(200, f.read(), "image/png")
        self.send(404, b"not found", "text/plain")

    def package(self, mode):
        with open(ARGS.package, "rb") as f:
            data = f.read()
        if mode == "redirect":
            target = ARGS.redirect_to.rstrip("/") + "/packages/" + package_name()
            return self.send(302, b"", "text/plain", [("Location", target)])
        if mode == "oversize":
            data += bytes(i % 251 for i in range(ARGS.oversize_extra))
        self.send_response(200)
        self.send_header("Content-Type", "application/x-msi")
        if mode == "chunked":
            self.send_header("Transfer-Encoding", "chunked")
        else:
            self.send_header("Content-Length", str(len(data)))
        if mode == "truncated":
            self.send_header("Connection", "close")
        self.end_headers()
        if mode == "chunked":
            for i in range(0, len(data), 5000):
                piece = data[i:i + 5000]
                self.wfile.write(b"%x\r\n" % len(piece) + piece + b"\r\n")
            self.wfile.write(b"0\r\n\r\n")
        elif mode == "truncated":
            cut = len(data) // 2 if ARGS.truncate_at is None else min(ARGS.truncate_at, len(data))
            self.wfile.write(data[:cut])
            self.wfile.flush()
            self.close_connection = True
        elif mode == "slow":
            for i in range(0, len(data), 4096):
                self.wfile.write(data[i:i + 4096])
                self.wfile.flush()
                time.sleep(ARGS.slow_delay)
        else:
            for i in range(0, len(data), 65536):
                self.wfile.write(data[i:i + 65536])
                if ARGS.throttle:
                    time.sleep(ARGS.throttle)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True


def listen(addr, port, ctx):
    srv = Server((addr, port), Handler, bind_and_activate=False)
    srv.socket.close()
    sock = peer_common.bind_listener(addr, port, 64)
    if ctx is not None:
        sock = ctx.wrap_socket(sock, server_side=True, do_handshake_on_connect=False)
    srv.socket = sock
    threading.Thread(target=srv.serve_forever, daemon=True).start()
    return "%s:%d" % (addr, port)


def tls_context():
    build = os.environ.get("NI_BUILD_DIR", os.getcwd())
    certdir = os.path.join(build, "testca")
    subprocess.run(["bash", os.path.join(HERE, "tls_ca.sh"), certdir], check=True, timeout=120)
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.minimum_version = ssl.TLSVersion.TLSv1_2
    ctx.maximum_version = ssl.TLSVersion.TLSv1_2
    ctx.load_cert_chain(os.path.join(certdir, "good.pem"), os.path.join(certdir, "good.key"))
    return ctx


def main():
    global ARGS
    p = argparse.ArgumentParser(description="fake vendor service (see the file's head)")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=80)
    p.add_argument("--https", action="store_true")
    p.add_argument("--https-port", type=int, default=443)
    p.add_argument("--lifetime", type=float, default=300)
    p.add_argument("--log-dir", default=os.environ.get("NI_LOG_DIR", "."))
    p.add_argument("--offer-version", default="5.0.95.0")
    p.add_argument("--offer-link", default=None)
    p.add_argument("--offer-link-alt", default="")
    p.add_argument("--offer-details-link", default="")
    p.add_argument("--offer-size", default=None)
    p.add_argument("--reply", default="normal",
                   choices=["normal", "delete", "garbage", "nolink", "status500"])
    p.add_argument("--reply-raw")
    p.add_argument("--reply-pad", type=int, default=0)
    p.add_argument("--reply-status", type=int, default=200)
    p.add_argument("--reply-file")
    p.add_argument("--package")
    p.add_argument("--package-mode", default="normal", choices=MODES)
    p.add_argument("--truncate-at", type=int, default=None)
    p.add_argument("--slow-delay", type=float, default=0.2)
    p.add_argument("--redirect-to", default="")
    p.add_argument("--oversize-extra", type=int, default=65536)
    p.add_argument("--throttle", type=float, default=0.0)
    p.add_argument("--banner")
    ARGS = p.parse_args()
    ARGS.hosts = [h for h in ARGS.host.split(",") if h]
    if ARGS.package_mode == "redirect" and not ARGS.redirect_to:
        p.error("--package-mode redirect needs --redirect-to")
    os.makedirs(ARGS.log_dir, exist_ok=True)
    if ARGS.reply_file and not os.path.isabs(ARGS.reply_file):
        ARGS.reply_file = os.path.join(ARGS.log_dir, ARGS.reply_file)
    ctx = tls_context() if ARGS.https else None
    where = []
    for h in ARGS.hosts:
        where.append(listen(h, ARGS.port, None))
        if ctx is not None:
            where.append(listen(h, ARGS.https_port, ctx))
    peer_common.ready(",".join(where))
    time.sleep(ARGS.lifetime)
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
