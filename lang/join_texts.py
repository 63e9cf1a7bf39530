#!/usr/bin/env python3
"""Joins the per-language text files into the embedded localisation document.

Each input holds one LANGUAGE element with TEXT children, written in the
installer's own XML dialect (values may hold raw "<" and ">", entities as the
installer decodes them) and optionally preceded by comments. The output is the
one document the installer reads: UTF-8 without byte-order mark, no comments,
every value re-encoded in one canonical escaped form, lines ended by LF.

The values are decoded exactly as the installer decodes them, so what the
build accepts is what the installer will show; anything the installer could
not read (bad UTF-8, unknown entity, a character outside the 16-bit range,
markup between tags) stops the build with the file and line.
"""
import argparse
import os
import re
import sys

NAME_RE = re.compile(rb"[A-Za-z0-9_]{1,49}")
NAMED = {"lt": "<", "gt": ">", "amp": "&", "apos": "'", "quot": '"',
         "nbsp": " ", "copy": "\u00a9", "reg": "\u00ae"}


class Bad(Exception):
    pass


def decode_value(raw):
    """The installer's value decoding: CR/LF dropped, TAB -> space, entities."""
    raw = raw.replace(b"\r", b"").replace(b"\n", b"").replace(b"\t", b" ")
    try:
        text = raw.decode("utf-8")
    except UnicodeDecodeError as e:
        raise Bad("value is not valid UTF-8: %s" % e)
    out = []
    i = 0
    while i < len(text):
        c = text[i]
        if c != "&":
            if ord(c) > 0xFFFF:
                raise Bad("character U+%X is outside the 16-bit range the installer reads" % ord(c))
            out.append(c)
            i += 1
            continue
        end = text.find(";", i)
        if end < 0:
            raise Bad("reference without ';'")
        ref = text[i + 1:end]
        if ref.startswith("#x") or ref.startswith("#X"):
            if not re.fullmatch(r"[0-9A-Fa-f]+", ref[2:]):
                raise Bad("bad reference &%s;" % ref)
            out.append(chr(int(ref[2:], 16) & 0xFFFF))
        elif ref.startswith("#"):
            if not re.fullmatch(r"[0-9]+", ref[1:]):
                raise Bad("bad reference &%s;" % ref)
            out.append(chr(int(ref[1:]) & 0xFFFF))
        else:
            if len(ref) > 8 or ref.lower() not in NAMED:
                raise Bad("unknown entity &%s;" % ref)
            out.append(NAMED[ref.lower()])
        i = end + 1
    return "".join(out)


def encode_value(text):
    out = []
    for c in text:
        o = ord(c)
        if c == "<":
            out.append("&lt;")
        elif c == ">":
            out.append("&gt;")
        elif c == "&":
            out.append("&amp;")
        elif c == "'":
            out.append("&apos;")
        elif c == '"':
            out.append("&quot;")
        elif o < 0x20 or o == 0x7F:
            # A raw control byte would not survive reading (CR/LF are dropped,
            # TAB turns into a space), so every one is a reference.
            out.append("&#x%02X;" % o)
        else:
            out.append(c)
    return "".join(out).encode("utf-8")


class Reader:
    def __init__(self, data, path):
        self.d = data
        self.i = 0
        self.path = path

    def where(self):
        return "%s:%d" % (self.path, self.d.count(b"\n", 0, self.i) + 1)

    def skip(self):
        while True:
            while self.i < len(self.d) and self.d[self.i] in b" \t\r\n":
                self.i += 1
            if self.d.startswith(b"<!--", self.i):
                end = self.d.find(b"-->", self.i + 4)
                if end < 0:
                    raise Bad("unterminated comment")
                self.i = end + 3
                continue
            return

    def expect(self, lit):
        if not self.d.startswith(lit, self.i):
            raise Bad("expected %r" % lit.decode())
        self.i += len(lit)

    def name(self):
        m = NAME_RE.match(self.d, self.i)
        if not m:
            raise Bad("expected a name")
        self.i = m.end()
        return m.group().decode("ascii")

    def tag(self):
        """Reads '<NAME attr="v" ... (/>|>)'; returns (name, attrs, closed)."""
        self.expect(b"<")
        name = self.name()
        attrs = []
        while True:
            self.skip()
            if self.d.startswith(b"/>", self.i):
                self.i += 2
                return name, attrs, True
            if self.d.startswith(b">", self.i):
                self.i += 1
                return name, attrs, False
            an = self.name()
            self.expect(b'="')
            end = self.d.find(b'"', self.i)
            if end < 0:
                raise Bad("value without closing quote")
            attrs.append((an, decode_value(self.d[self.i:end])))
            self.i = end + 1

    def end_tag(self, name):
        self.expect(b"</")
        if self.name() != name:
            raise Bad("end tag does not match <%s>" % name)
        self.skip()
        self.expect(b">")


def read_language(path):
    data = open(path, "rb").read()
    r = Reader(data, path)
    try:
        if data.startswith(b"\xef\xbb\xbf"):
            raise Bad("byte-order mark; save as UTF-8 without one")
        r.skip()
        name, attrs, closed = r.tag()
        if name != "LANGUAGE" or closed:
            raise Bad("expected <LANGUAGE NAME=... LCID=...>")
        lang = dict(attrs)
        if set(lang) != {"NAME", "LCID"}:
            raise Bad("LANGUAGE needs exactly NAME and LCID")
        texts = []
        while True:
            r.skip()
            if r.d.startswith(b"</", r.i):
                r.end_tag("LANGUAGE")
                break
            tname, tattrs, tclosed = r.tag()
            if tname != "TEXT" or not tclosed:
                raise Bad("expected <TEXT ID=... VALUE=... />")
            t = dict(tattrs)
            if [a for a, _ in tattrs] != ["ID", "VALUE"]:
                raise Bad("TEXT needs ID and VALUE, in this order")
            texts.append((t["ID"], t["VALUE"]))
        r.skip()
        if r.i != len(data):
            raise Bad("text after </LANGUAGE>")
    except Bad as e:
        raise Bad("%s: %s" % (r.where(), e))
    return lang["NAME"], lang["LCID"], texts


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--out", required=True)
    ap.add_argument("--default", default="English")
    ap.add_argument("inputs", nargs="+")
    a = ap.parse_args()
    inputs = sorted(a.inputs, key=os.path.basename)
    out = [b'<?xml version="1.0" encoding="utf-8" ?>\n', b"<NETINSTALLER_CONFIG>\n",
           b' <LANGUAGES DEFAULT="' + encode_value(a.default) + b'">\n']
    try:
        for p in inputs:
            name, lcid, texts = read_language(p)
            out.append(b'  <LANGUAGE NAME="' + encode_value(name) + b'" LCID="' +
                       encode_value(lcid) + b'">\n')
            for tid, val in texts:
                out.append(b'   <TEXT ID="' + encode_value(tid) + b'" VALUE="' +
                           encode_value(val) + b'" />\n')
            out.append(b"  </LANGUAGE>\n")
    except Bad as e:
        print("join_texts: %s" % e, file=sys.stderr)
        return 1
    out += [b" </LANGUAGES>\n", b"</NETINSTALLER_CONFIG>\n"]
    tmp = a.out + ".tmp"
    with open(tmp, "wb") as f:
        f.write(b"".join(out))
    os.replace(tmp, a.out)
    return 0


if __name__ == "__main__":
    sys.exit(main())
