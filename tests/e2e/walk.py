"""Walks the installer through every page as a user would, photographing each.

Used by the demo (tools/demo.sh, through tools/demo/walk.py) and by the
screenshot run (tools/screenshots.py): start page (optionally after choosing
a language in its list), download page, licence, settings, installation
page, finish page, then Finish. The progress pages are photographed while
they show; a page that passed too fast to catch is reported, not invented.
"""
import os
import time

from session import Failure

CAPTION = "Install Korvan Tessaro 5"
NEXT, LANGUAGES, SECOND_TEXT, DESCRIPTION = 12324, 1012, 1002, 1001


def _enabled(s, cid):
    st = s.state("W", cid)
    return st["visible"] == "1" and st["enabled"] == "1"


def walk(s, out, tag, language=None, log=print, settle=0.8, before_finish=None, last=None):
    """last="start": ends after the start page's shot (the installer is left
    for the session to stop)."""
    os.makedirs(out, exist_ok=True)
    shots = {}

    def shoot(step, name, wait=None, page=None):
        path = os.path.join(out, f"{tag}-{step}-{name}.png")
        time.sleep(settle if wait is None else wait)
        # A progress page can end while the shot waits for it to settle (seen
        # on a busy machine: a file named install holding the finish page):
        # it is asked for again just before the shot.
        if page and s.page() != page:
            return
        s.screenshot(path)
        shots[name] = path
        log(path)

    s.wait_wizard(CAPTION, 120000)
    s.wait_page("start")
    # The engine sets the user's language when its preparation ends (the
    # Install button is enabled then); a choice is made after that.
    s.wait_until("Install enabled", lambda: _enabled(s, NEXT), 90)
    if language:
        before = s.text("W", SECOND_TEXT)
        index = s.ask(f"find W {LANGUAGES} {language}").split()[1]
        if index == "-1":
            raise Failure(f"{language} is not in the language list")
        s.ask(f"select W {LANGUAGES} {index}")
        s.wait_until(f"texts in {language}", lambda: s.text("W", SECOND_TEXT) != before, 40)
        # The choice is committed after half a second; the page is painted again.
        time.sleep(1.0)
        s.wait_until("Install enabled", lambda: _enabled(s, NEXT), 60)
    shoot(1, "start")
    if last == "start":
        return shots
    s.press("W", NEXT)

    # Download page, then the licence once the package is checked.
    deadline = time.monotonic() + 120
    while time.monotonic() < deadline:
        page = s.page()
        if page == "progress" and "download" not in shots:
            shoot(2, "download", 0.2, page="progress")
        elif page == "eula":
            break
        time.sleep(0.1)
    else:
        raise Failure("the licence page did not come")
    if "download" not in shots:
        log("download page passed too fast to photograph")
    s.wait_until("I Accept enabled", lambda: _enabled(s, NEXT), 30)
    shoot(3, "licence")
    s.press("W", NEXT)
    s.wait_page("settings", 60)
    shoot(4, "settings")
    s.press("W", NEXT)

    deadline = time.monotonic() + 180
    while time.monotonic() < deadline:
        page = s.page()
        if page == "progress" and "install" not in shots:
            try:
                shoot(5, "install", 0.1, page="progress")
            except Failure:
                pass
        elif page == "finish":
            break
        time.sleep(0.05)
    else:
        raise Failure("the finish page did not come")
    if "install" not in shots:
        log("installation page passed too fast to photograph")
    s.wait_until("Finish enabled", lambda: _enabled(s, NEXT), 30)
    shoot(6, "finish")
    if before_finish:
        before_finish()
    s.press("W", NEXT)
    if not s.wizard_gone(30):
        raise Failure("the window did not close after Finish")
    return shots
