#!/usr/bin/env python3
"""Checks the fake vendor service that the version, engine and end-to-end
tests and the demo drive: the configured reply, the request log, every
package mode, the https listener and the banner.

Starts tests/servers/vendor_service.py on 127.0.0.77 and 127.0.0.78 (port 80
and 443) with a bounded lifetime and stops it at the end.
  vendor_service_test.py <source dir> <build dir>
"""
import http.client
import json
import os
import socket
import ssl
import subprocess
import sys
import tempfile
import time
import unittest

SRC = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.dirname(os.path.dirname(
    os.path.abspath(__file__))))
BUILD = sys.argv[2] if len(sys.argv) > 2 else os.getcwd()
sys.path.insert(0, os.path.join(SRC, "tests", "servers"))
import peer_common  # noqa: E402

A, B = "127.0.0.77", "127.0.0.78"
PACKAGE = bytes((i * 7) % 256 for i in range(20000))
BANNER = b"\x89PNG fake banner"


def start(workdir, *extra):
    env = dict(os.environ, NI_BUILD_DIR=BUILD)
    p = subprocess.Popen(
        [sys.executable, os.path.join(SRC, "tests", "servers", "vendor_service.py"),
         "--host", A + "," + B, "--https", "--package", os.path.join(workdir, "ko.msi"),
         "--banner", os.path.join(workdir, "banner.png"), "--redirect-to", "https://" + B,
         "--log-dir", workdir, "--lifetime", "60", "--reply-file", "reply.json",
         "--slow-delay", "0.2", *extra],
        stdout=subprocess.PIPE, text=True, env=env, start_new_session=True)
    line = peer_common.wait_ready(p, 20)
    if line is None:
        peer_common.stop_group(p)
        raise RuntimeError("vendor service did not start")
    return p, line


class VendorService(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.dir = tempfile.mkdtemp(prefix="vendor-test-")
        with open(os.path.join(cls.dir, "ko.msi"), "wb") as f:
            f.write(PACKAGE)
        with open(os.path.join(cls.dir, "banner.png"), "wb") as f:
            f.write(BANNER)
        cls.proc, cls.ready = start(cls.dir)
        cls.tls = ssl.create_default_context(cafile=os.path.join(BUILD, "testca", "ca.pem"))

    @classmethod
    def tearDownClass(cls):
        peer_common.stop_group(cls.proc)

    def setUp(self):
        self.configure({})

    def configure(self, reply):
        with open(os.path.join(self.dir, "reply.json"), "w") as f:
            json.dump(reply, f)

    def log(self):
        with open(os.path.join(self.dir, "vendor_service.log")) as f:
            return [json.loads(line) for line in f if line.strip()]

    def request(self, method, path, body=None, host=A, https=False):
        if https:
            c = http.client.HTTPSConnection(host, 443, timeout=10, context=self.tls)
        else:
            c = http.client.HTTPConnection(host, 80, timeout=10)
        try:
            c.request(method, path, body=body)
            r = c.getresponse()
            return r.status, dict(r.getheaders()), r.read()
        finally:
            c.close()

    def post(self, body=b"<request/>\0", **kw):
        return self.request("POST", "/versioncheckxml", body, **kw)

    def test_ready_names_every_listener(self):
        self.assertEqual(self.ready, "READY %s:80,%s:443,%s:80,%s:443" % (A, A, B, B))

    def test_default_reply_and_request_log(self):
        status, _, body = self.post(b"exact \0 bytes")
        self.assertEqual(status, 200)
        text = body.decode()
        self.assertIn('<SECTION ID="01000103">', text)
        self.assertIn('<NODE NAME="Version" VALUE="5.0.95.0" TYPE="STRING" />', text)
        self.assertIn('<NODE NAME="DwnlLink" VALUE="http://%s/packages/ko.msi" TYPE="STRING" />' % A, text)
        self.assertIn('<NODE NAME="Size" VALUE="%X" TYPE="DWORD" />' % len(PACKAGE), text)
        last = self.log()[-1]
        self.assertEqual((last["method"], last["path"], last["listener"]), ("POST", "/versioncheckxml", "http"))
        with open(os.path.join(self.dir, "vendor_request_%d.bin" % last["seq"]), "rb") as f:
            self.assertEqual(f.read(), b"exact \0 bytes")

    def test_reply_file_and_padding(self):
        self.configure({"version": "6.1.0.0", "link": "http://x/y", "size": "0x1E00000",
                        "mode": "delete", "pad": 131072})
        status, _, body = self.post()
        self.assertEqual((status, len(body)), (200, 131072))
        text = body.decode()
        self.assertIn("<VERSIONREPLY DELETE=\"1\">", text)
        self.assertIn('VALUE="6.1.0.0"', text)
        self.assertIn('VALUE="http://x/y"', text)
        self.assertIn('VALUE="1E00000"', text)
        self.assertTrue(text.endswith("</VERSIONSERVICE>\n" + " " * (131072 - len(text.rstrip(" ")))))
        self.configure({"raw": "<raw/>", "status": 503})
        self.assertEqual(self.post()[0::2], (503, b"<raw/>"))
        self.configure({"mode": "nolink"})
        self.assertNotIn(b'NAME="DwnlLink"', self.post()[2])

    def test_https_reply_links_to_https(self):
        status, _, body = self.post(host=B, https=True)
        self.assertEqual(status, 200)
        self.assertIn(('VALUE="https://%s/packages/ko.msi"' % B).encode(), body)
        self.assertEqual(self.log()[-1]["listener"], "https")

    def test_package_modes(self):
        status, headers, body = self.request("GET", "/packages/ko.msi")
        self.assertEqual((status, body, headers.get("Content-Length")), (200, PACKAGE, str(len(PACKAGE))))
        status, headers, body = self.request("GET", "/packages/chunked/ko.msi")
        self.assertEqual((status, body, headers.get("Transfer-Encoding")), (200, PACKAGE, "chunked"))
        status, headers, body = self.request("GET", "/packages/oversize/ko.msi")
        self.assertEqual((status, len(body)), (200, len(PACKAGE) + 65536))
        self.assertEqual(body[:len(PACKAGE)], PACKAGE)
        status, headers, _ = self.request("GET", "/packages/redirect/ko.msi")
        self.assertEqual((status, headers.get("Location")), (302, "https://%s/packages/ko.msi" % B))
        status, _, body = self.request("GET", "/packages/ko.msi", host=B, https=True)
        self.assertEqual((status, body), (200, PACKAGE))
        self.assertEqual(self.request("GET", "/packages/other.msi")[0], 404)
        self.assertEqual(self.request("GET", "/packages/bogus/ko.msi")[0], 404)

    def test_truncated_closes_early(self):
        s = socket.create_connection((A, 80), timeout=10)
        s.sendall(b"GET /packages/truncated/ko.msi HTTP/1.1\r\nHost: x\r\n\r\n")
        data = b""
        while True:
            piece = s.recv(65536)
            if not piece:
                break
            data += piece
        s.close()
        head, _, body = data.partition(b"\r\n\r\n")
        self.assertIn(b"Content-Length: %d" % len(PACKAGE), head)
        self.assertEqual(body, PACKAGE[:len(PACKAGE) // 2])

    def test_slow_sends_pieces_with_pauses(self):
        t = time.monotonic()
        status, _, body = self.request("GET", "/packages/slow/ko.msi")
        self.assertEqual((status, body), (200, PACKAGE))
        self.assertGreaterEqual(time.monotonic() - t, 0.8)  # 5 pieces, 0.2 s after each

    def test_banner(self):
        status, headers, body = self.request("GET", "/banner?product=kvt&version=5&lng=1033")
        self.assertEqual((status, body, headers.get("Content-Type")), (200, BANNER, "image/png"))
        self.assertEqual(self.log()[-1]["query"], "product=kvt&version=5&lng=1033")
        self.assertEqual(self.request("GET", "/banner?product=kvt")[0], 400)


if __name__ == "__main__":
    unittest.main(argv=[sys.argv[0], "-v"])
