#!/usr/bin/env python3
"""e2e.py <scenario> --address A: one end-to-end scenario of the signed installer.

Each scenario acts as a user: it waits for the wizard by its caption and for
each page, presses what a user presses (posted BM_CLICK through the driver),
reads texts, and afterwards checks the registry and files of its own Wine
prefix. Exit 0 when every check held; the first failed check is printed with
what was seen instead.
"""
import argparse
import glob
import html
import os
import re
import sys
import time
import xml.etree.ElementTree as ET  # noqa: F401 (conflicts.xml)

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from session import SRC, Failure, Session  # noqa: E402

CAPTION = "Install Korvan Tessaro 5"
# Wizard buttons (wizard/wizard_dlg.h) and controls (app/res/dialogs.h).
BACK, NEXT, CANCEL_BTN, FINISH = 12323, 12324, 2, 12325
IDOK, IDCANCEL, IDABORT, IDRETRY, IDIGNORE, IDYES, IDNO = 1, 2, 3, 4, 5, 6, 7
DESCRIPTION, SECOND_TEXT, LANGUAGES, MESSAGE, PROGRESS = 1001, 1002, 1012, 1018, 1011
CHECK_RESTART, CONFLICT_LIST = 1023, 1020
PROXY_SERVER, PROXY_PORT, PROXY_USER, PROXY_PASSWORD, PROXY_AUTH = 1024, 1025, 1026, 1027, 1031
PRODUCT_DIR = ("Program Files", "Korvan", "Korvan Tessaro")
PACKAGE_KEY = r"HKLM\Software\Korvan\NiTestPackage"
PROFILE = r"HKCU\Software\Korvan\Korvan Tessaro"


def lang_text(language_file, text_id):
    # The language files hold markup inside attribute values, so they are
    # read the way the build reads them, row by row.
    with open(os.path.join(SRC, "lang", "texts", language_file), encoding="utf-8") as f:
        for line in f:
            m = re.search(r'<TEXT ID="([^"]*)" VALUE="(.*)" />', line)
            if m and m.group(1) == text_id:
                return html.unescape(m.group(2))
    raise Failure(f"{language_file} has no {text_id}")


def plain(markup):
    """What a markup text reads as: tags dropped, line breaks as spaces."""
    text = re.sub(r"<[^>]*>", "", markup)
    return re.sub(r"\s+", " ", text).strip()


def check(condition, what, seen=None):
    if not condition:
        raise Failure(what + ("" if seen is None else f" (seen: {seen!r})"))
    print("ok:", what)


def package(name):
    return os.path.join(os.environ["NI_PACKAGES"], f"{name}.msi")


def leftovers(s):
    return glob.glob(os.path.join(s.drive_c(), "**", "KorvanTempDir-*"), recursive=True)


def product_installed(s):
    return os.path.exists(os.path.join(s.drive_c(*PRODUCT_DIR), "readme.txt"))


def press_when_enabled(s, scope, cid, seconds=60):
    s.wait_until(f"control {cid} shown and enabled",
                 lambda: s.state(scope, cid) == {"visible": "1", "enabled": "1", "checked": "0"}
                 or (s.state(scope, cid)["visible"] == "1" and s.state(scope, cid)["enabled"] == "1"),
                 seconds)
    s.press(scope, cid)


def start_install(s):
    s.wait_wizard(CAPTION, 120000)
    s.wait_page("start")
    press_when_enabled(s, "W", NEXT)


def accept_and_install(s):
    s.wait_page("eula", 90)
    press_when_enabled(s, "W", NEXT)  # I Accept
    s.wait_page("settings")
    press_when_enabled(s, "W", NEXT)
    s.wait_page("finish", 120)


def close_and_exit(s, button=NEXT):
    press_when_enabled(s, "W", button)
    check(s.wizard_gone(30), "the window closed")
    code = s.installer_exit(60)
    check(code == 0, "the installer exited with 0", code)


def finish_failed(s, text_id):
    s.wait_page("finish", 90)
    description = plain(s.text("W", DESCRIPTION))
    check(plain(lang_text("05-English.xml", text_id)) in description,
          f"the finish page shows the failure text {text_id}", description)


# ------------------------------------------------------------------ scenarios
def english_defaults(s):
    s.start_vendor(package("valid"))
    s.start_installer()
    start_install(s)
    s.wait_page("eula", 90)
    press_when_enabled(s, "W", NEXT)  # I Accept
    s.wait_page("settings")
    boxes = {name: s.state("W", cid)["checked"] for name, cid in
             (("CloudEnabled", 1021), ("ScanUnwantedApp", 1022))}
    check(boxes == {"CloudEnabled": "1", "ScanUnwantedApp": "0"}, "the settings page's defaults", boxes)
    press_when_enabled(s, "W", NEXT)
    s.wait_page("finish", 120)
    description = plain(s.text("W", DESCRIPTION))
    check(description.startswith("Installation complete"), "success finish page", description)
    check(s.state("W", CHECK_RESTART)["visible"] == "0", "no restart check box without 3010")
    close_and_exit(s)
    folder = s.drive_c(*PRODUCT_DIR)
    check(os.path.isfile(os.path.join(folder, "readme.txt")), "product file in the default folder")
    cfg = os.path.join(folder, "admin.cfg")
    check(os.path.isfile(cfg), "settings file (admin.cfg) beside the product")
    with open(cfg, "rb") as f:
        raw = f.read()
    cfg_text = raw.decode("utf-16" if raw[:2] in (b"\xff\xfe", b"\xfe\xff") else "utf-8", "replace")
    print("admin.cfg:", cfg_text[:400].replace("\r\n", " | "))
    values = dict(re.findall(r'NAME="(\w+)" TYPE="DWORD" VALUE="(\d+)"', cfg_text))
    check(values == boxes, "the settings file holds the check boxes' values", values)
    app_dir = s.reg_query(PACKAGE_KEY, "AppDir", "32")
    check(app_dir == "C:\\Program Files\\Korvan\\Korvan Tessaro\\", "APPDIR handed to the package", app_dir)
    check(s.reg_query(PACKAGE_KEY, "Variant", "32") == "valid", "the valid package was installed")
    lang = s.reg_query(PROFILE, "Language")
    check(lang == "0x409", "profile Language written (1033)", lang)
    check(not leftovers(s), "temporary folder gone", leftovers(s))


def deutsch_chosen(s):
    s.start_vendor(package("valid"))
    s.start_installer()
    s.wait_wizard(CAPTION)
    s.wait_page("start")
    s.wait_until("start page ready", lambda: s.state("W", NEXT)["enabled"] == "1", 60)
    before = len(s.vendor_requests())
    english_label = s.text("W", SECOND_TEXT)
    index = s.ask("find W %d Deutsch" % LANGUAGES).split()[1]
    check(index != "-1", "Deutsch is in the language list")
    t0 = time.monotonic()
    s.ask(f"select W {LANGUAGES} {index}")
    label = s.wait_until("texts change to Deutsch",
                         lambda: (lambda t: t if t != english_label else None)(s.text("W", SECOND_TEXT)), 5)
    print(f"texts changed after {time.monotonic() - t0:.2f} s")
    want = plain(lang_text("03-Deutsch.xml", "@page_start_language"))
    check(plain(label) == want, "the language label is the Deutsch text at once", label)
    # The committed language reaches the next version request.
    rows = s.wait_until("a version request after the choice",
                        lambda: s.vendor_requests()[before:] or None, 30)
    body = rows[-1].get("body", "")
    check(re.search(r"\b407\b", body) is not None, "the next version request carries Language 407", body[:300])
    lang = s.wait_until("profile Language 0x407", lambda: s.reg_query(PROFILE, "Language") == "0x407", 20)
    check(lang, "profile Language is 0x407")


def conflict_keys():
    """A product the conflict list names: (key, view) rows from app/res/conflicts.xml."""
    root = ET.parse(os.path.join(SRC, "app", "res", "conflicts.xml")).getroot()
    # A key under Software: no service record the prefix would try to start.
    for node in root.iter("REG"):
        key = node.get("KEY", "")
        if key.startswith("Software\\") and "Wow6432Node" not in key:
            return "HKLM\\" + key
    raise Failure("no Software key in app/res/conflicts.xml")


def conflicts(s):
    full = conflict_keys()
    for view in ("32", "64"):
        s.reg_add_key(full, view)
    s.start_vendor(package("valid"))
    s.start_installer()
    start_install(s)  # the conflicts are looked for when Install is pressed
    caption = s.box(60)
    print("conflict box:", caption, s.texts("B")[:300])
    check(s.state("B", IDRETRY)["visible"] == "1", "the conflict box offers Retry")
    s.press("B", IDRETRY)
    time.sleep(2)
    check(not s.box_gone(1), "Retry with the keys still present keeps the box")
    for view in ("32", "64"):
        s.reg_delete_key(full, view)
    s.press("B", IDRETRY)
    check(s.box_gone(20), "Retry after removing the keys closes the box")
    # The box closed itself: the start page stays, Install goes on now.
    check(s.page() == "start", "the start page stays after the box closed itself", s.page())
    press_when_enabled(s, "W", NEXT)
    check(s.no_box(5), "no conflict box the second time")
    s.wait_page("eula", 90)
    check(True, "the installation went on to the licence")


def conflicts_ignore(s):
    full = conflict_keys()
    for view in ("32", "64"):
        s.reg_add_key(full, view)
    s.start_vendor(package("valid"))
    s.start_installer()
    start_install(s)
    s.box(60)
    s.press("B", IDIGNORE)
    check(s.box_gone(20), "Ignore closes the box")
    s.wait_page("eula", 90)
    check(True, "Ignore goes on to the licence")


def licence_declined(s):
    s.start_vendor(package("valid"))
    s.start_installer()
    start_install(s)
    s.wait_page("eula", 90)
    press_when_enabled(s, "W", BACK)  # I Do Not Accept
    text = s.box(20)
    check(s.state("B", IDYES)["visible"] == "1", "declining asks to confirm (Yes/No)", s.texts("B"))
    s.press("B", IDYES)
    check(s.box_gone(20), "the question closed")
    s.wait_page("finish", 60)
    description = plain(s.text("W", DESCRIPTION))
    check(not description.startswith("Installation complete"), "failed finish page", description)
    print("finish page:", description[:200])
    close_and_exit(s)
    check(not product_installed(s), "nothing installed")
    check(not leftovers(s), "temporary folder gone", leftovers(s))


def cancel_download(s):
    s.start_vendor(package("valid"), "--package-mode", "slow", "--slow-delay", "2.5")
    s.start_installer()
    start_install(s)
    s.wait_page("progress", 30)

    def downloaded():
        return sum(1 for r in s.vendor_requests("GET") if "/packages/" in r.get("path", ""))

    s.wait_until("the download started", lambda: downloaded() > 0, 30)
    press_when_enabled(s, "W", BACK)  # Cancel on the download page
    s.box(20)
    s.press("B", IDNO)
    check(s.box_gone(20), "No closes the question")
    first = s.text("W", DESCRIPTION)
    changed = s.wait_until("the download goes on",
                           lambda: (lambda t: t if t != first else None)(s.text("W", DESCRIPTION)), 20)
    check(changed, "the download resumed after No", changed)
    press_when_enabled(s, "W", BACK)
    s.box(20)
    s.press("B", IDYES)
    check(s.box_gone(20), "Yes closes the question")
    # The Cancel button does not confirm a close: the cancellation ends on
    # the failed finish page, whose Close ends the installer.
    finish_failed(s, "@page_finish_description_error")
    close_and_exit(s)
    gets = [r for r in s.vendor_requests("GET") if "/packages/" in r.get("path", "")]
    check(len(gets) == 1, "one download request (the download resumed, it did not start again)", len(gets))
    check(not product_installed(s), "nothing installed")
    check(not leftovers(s), "nothing left behind (temporary folder gone)", leftovers(s))


def watch_end_session(s):
    mark = os.path.join(s.work, "endsession.txt")
    a = s.ask("watch Z:" + mark.replace("/", "\\"))
    if a != "ok":
        raise Failure(f"end-session watcher: {a}")
    return mark


def restart_3010(s):
    s.start_vendor(package("reboot"))
    s.start_installer()
    mark = watch_end_session(s)
    start_install(s)
    accept_and_install(s)
    st = s.state("W", CHECK_RESTART)
    check(st["visible"] == "1" and st["checked"] == "1", "restart check box shown checked", st)
    s.press("W", CHECK_RESTART)
    s.wait_until("restart box unchecked", lambda: s.state("W", CHECK_RESTART)["checked"] == "0", 10)
    press_when_enabled(s, "W", NEXT)
    check(s.wizard_gone(30), "Finish closed the window")
    code = s.installer_exit(60)
    check(code == 0, "the installer exited with 0", code)
    # No seam: the restart is seen as the system's end-session broadcast,
    # which Wine's ExitWindowsEx sends to every top-level window of the
    # session; the driver's watcher notes it (the control below).
    time.sleep(5)
    check(not os.path.exists(mark), "no restart: no end-session broadcast", mark)


def restart_3010_checked(s):
    """The control of the check above: Finish with the box checked restarts,
    which the watcher sees."""
    s.start_vendor(package("reboot"))
    s.start_installer()
    mark = watch_end_session(s)
    start_install(s)
    accept_and_install(s)
    check(s.state("W", CHECK_RESTART)["checked"] == "1", "restart check box checked")
    press_when_enabled(s, "W", NEXT)
    seen = s.wait_until("the end-session broadcast", lambda: os.path.exists(mark), 60)
    with open(mark) as f:
        print("watcher noted:", f.read().split())
    check(seen, "Finish with the box checked asked for the restart (end-session broadcast)")


def tampered_package(s):
    s.start_vendor(package("tampered"))
    s.start_installer()
    start_install(s)
    s.box(90)
    alert = s.texts("B")
    want = plain(lang_text("05-English.xml", "@error_file"))
    check(want.split(":", 1)[-1].strip()[:40] in plain(Session.unescape(alert)), 'the alert shows "@error_file"', alert)
    press_when_enabled(s, "B", IDOK)
    check(s.box_gone(20), "the alert closed")
    s.wait_page("finish", 60)
    description = plain(s.text("W", DESCRIPTION))
    check(not description.startswith("Installation complete"), "failed finish page", description)
    close_and_exit(s)
    check(not product_installed(s), "nothing installed")


def proxy_retry(s):
    # The proxy record names the test proxy's host with a port where nothing
    # listens: the version check fails and the user corrects the port.
    ie = r"HKCU\Software\Microsoft\Windows\CurrentVersion\Internet Settings"
    s.reg_add(ie, "ProxyEnable", "REG_DWORD", "1")
    s.reg_add(ie, "ProxyServer", "REG_SZ", f"{s.address}:3129")
    s.settle()
    s.start_vendor(package("valid"))
    s.start_server("squid_proxy.py", "--addr", s.address, "--port", "3128",
                   "--user", "proxyuser", "--password", "Secret-42", "--lifetime", "250")
    s.start_installer()
    s.wait_wizard(CAPTION, 120000)
    s.box(90)
    question = plain(s.text("B", MESSAGE))
    check(plain(lang_text("05-English.xml", "@question_check_version"))[:40] in question,
          'the proxy question shows "@question_check_version"', question)
    check(s.state("B", IDRETRY)["visible"] == "1", "the proxy question offers Retry")
    check(not s.vendor_requests(), "no request reached the service yet")
    # The text's plain link opens the settings form (the control's link
    # notification, as its click sends it).
    s.ask(f"notify B {MESSAGE} 0x10")
    s.box(20, new=True)
    check(s.ask(f"state B {PROXY_PORT}").startswith("state"), "the proxy settings form opened")
    server = s.text("B", PROXY_SERVER)
    check(server == s.address, "the form shows the record's server", server)
    check(s.text("B", PROXY_PORT) == "3129", "the form shows the record's port", s.text("B", PROXY_PORT))
    s.ask(f"settext B {PROXY_PORT} ")
    s.ask(f"type B {PROXY_PORT} 3x1-2 8")
    port = s.text("B", PROXY_PORT)
    check(port == "3128", "the port field takes digits only", port)
    s.ask(f"type B {PROXY_PORT} 99999")
    port = s.text("B", PROXY_PORT)
    check(port == "31289", "the port field holds five digits at most", port)
    s.ask(f"settext B {PROXY_PORT} 3128")
    if s.state("B", PROXY_AUTH)["checked"] == "0":
        s.press("B", PROXY_AUTH)
    s.wait_until("user field enabled", lambda: s.state("B", PROXY_USER)["enabled"] == "1", 10)
    s.ask(f"settext B {PROXY_USER} proxyuser")
    s.ask(f"settext B {PROXY_PASSWORD} Secret-42")
    s.press("B", IDOK)
    check(s.box_gone(20), "OK closes the settings form")
    check(s.wait_no_box(10), "the question closed with it (settings confirmed count as Retry)")
    time.sleep(5)
    check(s.installer.poll() is None, "the installer still runs after Retry", s.installer.poll())
    rows = s.wait_until("the version request through the proxy", lambda: s.vendor_requests() or None, 60)
    headers = {k.lower(): v for k, v in rows[0].get("headers", {}).items()}
    print("request headers at the service:", headers)
    check("via" in headers or "x-forwarded-for" in headers,
          "the version request came through the test proxy", headers)
    s.wait_page("start", 30)
    s.wait_until("Install enabled after Retry", lambda: s.state("W", NEXT)["enabled"] == "1", 60)


SCENARIOS = {
    "english_defaults": [english_defaults],
    "deutsch_chosen": [deutsch_chosen],
    "conflicts": [conflicts, conflicts_ignore],
    "licence_declined": [licence_declined],
    "cancel_download": [cancel_download],
    "proxy_retry": [proxy_retry],
    "restart_3010": [restart_3010, restart_3010_checked],
    "tampered_package": [tampered_package],
}


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("scenario", choices=sorted(SCENARIOS))
    ap.add_argument("--address", required=True)
    a = ap.parse_args()
    t0 = time.monotonic()
    try:
        for i, step in enumerate(SCENARIOS[a.scenario]):
            print(f"=== {step.__name__}")
            with Session(f"{a.scenario}-{i}", a.address) as s:
                try:
                    step(s)
                except Failure:
                    shot = os.path.join(s.work, "failure.png")
                    try:
                        s.screenshot(shot)
                        print("screenshot:", shot)
                    except Exception:  # noqa: BLE001 - the failure itself is reported
                        pass
                    raise
    except Failure as e:
        print("FAIL:", e)
        return 1
    print(f"passed in {time.monotonic() - t0:.0f} s")
    return 0


if __name__ == "__main__":
    sys.exit(main())
