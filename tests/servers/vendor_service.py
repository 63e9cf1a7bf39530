#!/usr/bin/env python3
"""The fake vendor service: version service, package server and banner service.

Used by the demo and by the engine and end-to-end tests.

  POST /versioncheckxml   answers a VERSIONREPLY for the request it was sent
  GET  /packages/<name>   the package file given with --package
  GET  /banner?product=..&version=..&lng=..   the banner image given with --banner

Behaviour switches (command line):
  --offer-version V   version offered in the reply (default 5.0.95.0)
  --reply MODE        normal | delete (section marked DELETE="1") | garbage |
                      nolink | status500
Every request is appended to <log dir>/vendor_service.log (NI_LOG_DIR or
--log-dir) as one line of JSON. The server stops by itself after --lifetime
seconds. It prints READY once it listens.
"""
import argparse
import http.server
import json
import os
import re
import socketserver
import sys
import threading
import time
from urllib.parse import urlparse, parse_qs

import peer_common

ARGS = None

def reply_document(host, request_text):
    lang = re.search(r'NAME="Language" VALUE="([0-9A-Fa-f]+)"', request_text)
    size = os.path.getsize(ARGS.package) if ARGS.package and os.path.exists(ARGS.package) else 0
    link = "" if ARGS.reply == "nolink" else f"http://{host}/packages/{os.path.basename(ARGS.package or 'package.msi')}"
    delete = ' DELETE="1"' if ARGS.reply == "delete" else ""
    return (
        '<?xml version="1.0" encoding="utf-8"?>\n'
        "<VERSIONSERVICE>\n"
        ' <SECTION ID="01000103">\n'
        f"  <VERSIONREPLY{delete}>\n"
        f'   <NODE NAME="Version" VALUE="{ARGS.offer_version}" TYPE="STRING" />\n'
        f'   <NODE NAME="DwnlLink" VALUE="{link}" TYPE="STRING" />\n'
        '   <NODE NAME="DwnlLinkAlt" VALUE="" TYPE="STRING" />\n'
        '   <NODE NAME="SpecLink" VALUE="" TYPE="STRING" />\n'
        f'   <NODE NAME="Size" VALUE="{size:X}" TYPE="DWORD" />\n'
        f'   <NODE NAME="Echo" VALUE="{lang.group(1) if lang else ""}" TYPE="STRING" />\n'
        "  </VERSIONREPLY>\n"
        " </SECTION>\n"
        "</VERSIONSERVICE>\n"
    ).encode("utf-8")

class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *a):
        pass

    def record(self, body=b""):
        entry = {"method": self.command, "path": self.path,
                 "headers": dict(self.headers.items()),
                 "body": body.decode("utf-8", "replace")}
        with LOCK, open(LOG, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def send(self, code, body, ctype="application/octet-stream"):
        self.send_response(code)
        self.send_header("Content-Type", ctype)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_POST(self):
        n = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(n) if n else b""
        self.record(body)
        if urlparse(self.path).path.lstrip("/") != "versioncheckxml":
            return self.send(404, b"not found", "text/plain")
        if ARGS.reply == "status500":
            return self.send(500, b"service unavailable", "text/plain")
        if ARGS.reply == "garbage":
            return self.send(200, b"<VERSIONSERVICE><SECTION", "text/xml")
        # The installer fetches the link from port 80 of its host, whatever
        # the link says; the link names the host alone.
        host = (self.headers.get("Host") or ARGS.host).rsplit(":", 1)[0]
        self.send(200, reply_document(host, body.decode("utf-8", "replace").rstrip("\0")), "text/xml")

    def do_GET(self):
        self.record()
        url = urlparse(self.path)
        if url.path.startswith("/packages/") and ARGS.package:
            if os.path.basename(url.path) != os.path.basename(ARGS.package):
                return self.send(404, b"not found", "text/plain")
            size = os.path.getsize(ARGS.package)
            self.send_response(200)
            self.send_header("Content-Type", "application/x-msi")
            self.send_header("Content-Length", str(size))
            self.end_headers()
            with open(ARGS.package, "rb") as f:
                while True:
                    chunk = f.read(65536)
                    if not chunk:
                        break
                    self.wfile.write(chunk)
                    if ARGS.throttle:
                        time.sleep(ARGS.throttle)
            return
        if url.path == "/banner" and ARGS.banner:
            q = parse_qs(url.query)
            if not all(k in q for k in ("product", "version", "lng")):
                return self.send(400, b"bad banner query", "text/plain")
            with open(ARGS.banner, "rb") as f:
                return self.send(200, f.read(), "image/png")
        self.send(404, b"not found", "text/plain")

class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True

LOCK = threading.Lock()
LOG = None

def main():
    global ARGS, LOG
    p = argparse.ArgumentParser()
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=80)
    p.add_argument("--package")
    p.add_argument("--banner")
    p.add_argument("--offer-version", default="5.0.95.0")
    p.add_argument("--reply", default="normal", choices=["normal", "delete", "garbage", "nolink", "status500"])
    p.add_argument("--throttle", type=float, default=0.0, help="seconds to sleep per 64 KiB of package")
    p.add_argument("--lifetime", type=float, default=300)
    p.add_argument("--log-dir", default=os.environ.get("NI_LOG_DIR", "."))
    ARGS = p.parse_args()
    os.makedirs(ARGS.log_dir, exist_ok=True)
    LOG = os.path.join(ARGS.log_dir, "vendor_service.log")
    srv = Server((ARGS.host, ARGS.port), Handler)
    threading.Timer(ARGS.lifetime, srv.shutdown).start()
    peer_common.ready(f"{ARGS.host}:{ARGS.port}")
    srv.serve_forever()
    return 0

if __name__ == "__main__":
    sys.exit(main())
