"""One run of the real installer under Wine, driven from outside.

A Session owns everything it starts and stops all of it, by process group,
on exit: a private Xvfb display, a Wine prefix copied from the harness's
template (with its hooks: test CAs, trusted publisher), the vendor service
(tests/servers/vendor_service.py) and any other peers, the installer, and
the driver (driver/ui_driver.cpp) that acts on the installer's windows the
way a user's input reaches them. Every wait is bounded.

Sessions that run at the same time never share anything: a session's name
is held under a lock for its whole life (its work folder and prefix are
named after it), its display listens only on the abstract socket of the
network namespace it runs in (a display number another namespace also
chose cannot be reached from here, and no socket file of another display
is replaced), a screenshot is taken only while the display answering is the
one carrying the session's mark, and the driver takes only windows of the
installer the session started.
"""
import fcntl
import json
import os
import select
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
SRC = os.environ.get("NI_SOURCE_DIR", os.path.dirname(os.path.dirname(HERE)))
sys.path.insert(0, os.path.join(SRC, "tests", "servers"))
import peer_common  # noqa: E402

POLICY = r"HKLM\SOFTWARE\Policies\Korvan\NetInstaller"
PROFILE = r"HKCU\Software\Korvan\Korvan Tessaro"


# The installer's exit codes other than 0 (app/netinstaller_app.h).
EXIT_WORDS = {
    1: " (start-up stopped before the window)",
    3: " (its window could not be created: no display driver?)",
    4: " (a quit message ended its window's loop)",
}


class Failure(Exception):
    pass


def wait_ready(p, what, seconds=20):
    line = peer_common.wait_ready(p, seconds)
    if line is None:
        raise Failure(f"{what} did not become ready")
    return line


class Session:
    def __init__(self, name, address, build=None, full_fonts=False, dpi=None, log=print,
                 display=None, prefix=None, attach=False):
        """attach: use an existing prefix and display as they are (the demo's);
        nothing is set up there and the prefix is kept."""
        self.name = name
        self.address = address
        self.build = os.path.abspath(build or os.environ["NI_BUILD_DIR"])
        self.work = os.path.join(self.build, "e2e", name)
        # The prefix hooks take the build tree from the prefix's folder.
        self.prefix = prefix or os.path.join(self.build, f"e2e-prefix-{name}")
        self.attach = attach
        self.logdir = os.path.join(self.work, "log")
        self.full_fonts = full_fonts
        self.dpi = dpi
        self.log = log
        self.procs = []
        self.installer = None
        self.driver = None
        self.display = display
        self.own_display = display is None
        self.env = None
        self.lock = None
        self.mark = None
        self.xvfb = None
        self.xvfb_log = None

    # ---------------------------------------------------------------- set-up
    def __enter__(self):
        try:
            self._setup()
        except BaseException:
            self.close()
            raise
        return self

    def __exit__(self, *exc):
        self.close()
        return False

    def _claim(self):
        """Holds the session's name until close: a second live session of the
        same name in this build tree would take over its prefix and folders."""
        folder = os.path.join(self.build, "e2e")
        os.makedirs(folder, exist_ok=True)
        path = os.path.join(folder, f"{self.name}.lock")
        lock = open(path, "w")
        try:
            fcntl.flock(lock, fcntl.LOCK_EX | fcntl.LOCK_NB)
            # The holder removes the file before it lets go: a lock taken on
            # a file that is no longer the one at the path holds nothing.
            if os.fstat(lock.fileno()).st_ino != os.stat(path).st_ino:
                raise OSError("lock file replaced")
        except OSError:
            lock.close()
            raise Failure(f"session {self.name!r} is in use by another run in {self.build}")
        self.lock = lock

    def _setup(self):
        if not self.attach:
            self._claim()
            shutil.rmtree(self.work, ignore_errors=True)
        os.makedirs(self.logdir, exist_ok=True)
        env = dict(os.environ)
        env.update(WINEPREFIX=self.prefix, WINEDEBUG=os.environ.get("NI_E2E_WINEDEBUG", "-all"), WINEDLLOVERRIDES="mscoree,mshtml=",
                   NI_BUILD_DIR=self.build, NI_LOG_DIR=self.logdir)
        env.pop("DISPLAY", None)
        if self.full_fonts:
            env["NI_FULL_FONTS"] = "1"
        self.env = env
        if self.attach:
            env["DISPLAY"] = self.display
            return
        t0 = time.monotonic()
        self._run(["bash", os.path.join(SRC, "tests/harness/prefix.sh"), "setup", self.prefix], 300)
        self.log(f"prefix ready in {time.monotonic() - t0:.1f} s")
        if self.own_display:
            self._start_xvfb()
        env["DISPLAY"] = self.display
        for view in ("64", "32"):
            for value in ("VersionServiceHost", "BannerServiceHost"):
                self.reg_add(POLICY, value, "REG_SZ", self.address, view)
        if self.dpi:
            self.reg_add(r"HKCU\Control Panel\Desktop", "LogPixels", "REG_DWORD", str(self.dpi))
        self.settle()

    def settle(self):
        """Lets the prefix's wineserver end, so that the installer's start is
        the session's first (the prefix's services start again with it)."""
        self._run(["timeout", "60", "wineserver", "-w"], 70, check=False)

    def _run(self, argv, seconds, check=True):
        # Output goes to files, not pipes: the wineserver a command starts
        # inherits them and outlives the command.
        with tempfile.TemporaryFile() as out, tempfile.TemporaryFile() as err:
            r = subprocess.run(argv, env=self.env, stdin=subprocess.DEVNULL, stdout=out,
                               stderr=err, timeout=seconds, start_new_session=True)
            out.seek(0)
            err.seek(0)
            r.stdout = out.read().decode("utf-8", "replace")
            r.stderr = err.read().decode("utf-8", "replace")
        if check and r.returncode != 0:
            raise Failure(f"{' '.join(argv)}: exit {r.returncode}: {r.stderr.strip()[-400:]}")
        return r

    def _start_xvfb(self):
        r, w = os.pipe()
        # The harness's one way to start a display (xvfb_server.sh): the
        # first number free in this network namespace, reached only through
        # the namespace's own abstract socket, where the X clients (Wine,
        # import, xsetroot) look first. Numbers are not unique across
        # namespaces (two namespaces were both given :0, measured).
        # Its messages are kept: a server that ends at start-up says why.
        self.xvfb_log = os.path.join(self.logdir, "xvfb.log")
        with open(self.xvfb_log, "wb") as log:
            p = subprocess.Popen(["bash", os.path.join(SRC, "tests", "harness", "xvfb_server.sh"),
                                  "600", str(w)],
                                 pass_fds=(w,),
                                 stdout=subprocess.DEVNULL, stderr=log,
                                 start_new_session=True)
        os.close(w)
        self.procs.append(p)
        self.xvfb = p
        # Read up to the newline before closing: the server writes the number
        # and the newline in two writes, and a pipe closed between them makes
        # the second fail, which Xvfb treats as fatal ("Cannot write display
        # number to fd", seen when several sessions started at once).
        said = b""
        deadline = time.monotonic() + 20
        while not said.endswith(b"\n"):
            left = deadline - time.monotonic()
            ready, _, _ = select.select([r], [], [], max(left, 0))
            chunk = os.read(r, 32) if ready else b""
            if not chunk:
                break
            said += chunk
        os.close(r)
        num = said.decode().strip() if said.endswith(b"\n") else ""
        if not num:
            raise Failure("Xvfb did not start")
        self.display = ":" + num
        subprocess.run(["timeout", "10", "xsetroot", "-display", self.display, "-solid", "#3a4a5c"],
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        # The display's own mark: a client that cannot reach the abstract
        # socket goes on to the socket file of the same number, which may be
        # another namespace's display (seen: a shot of another run's window
        # at another resolution). Every shot checks the mark first and after.
        self.mark = f"{self.name}:{os.getpid()}"
        deadline = time.monotonic() + 10
        while True:
            subprocess.run(["timeout", "10", "xprop", "-display", self.display, "-root", "-f",
                            "NI_SESSION", "8s", "-set", "NI_SESSION", self.mark],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            if self._display_is_own() or p.poll() is not None or time.monotonic() > deadline:
                break
            time.sleep(0.5)
        if not self._display_is_own():
            state = "running" if p.poll() is None else f"ended with {p.poll()}: {self._xvfb_said()}"
            raise Failure(f"Xvfb {self.display} does not carry this session's mark (Xvfb {state})")

    def _xvfb_said(self):
        """The last lines the session's Xvfb wrote (its fatal error)."""
        try:
            with open(self.xvfb_log, encoding="utf-8", errors="replace") as f:
                lines = [line.strip() for line in f if line.strip()]
        except OSError:
            return "no log"
        return " / ".join(lines[-3:]) or "nothing written"

    def _display_is_own(self):
        """True when the server that answers on the session's display is the
        session's own Xvfb (always for a display the session was given)."""
        if not self.own_display:
            return True
        # A server that died after naming its number (seen with the disk
        # full: no keymap, fatal error) leaves its clients to the fallback.
        if self.xvfb is None or self.xvfb.poll() is not None:
            return False
        r = subprocess.run(["timeout", "10", "xprop", "-display", self.display, "-root", "NI_SESSION"],
                           capture_output=True, text=True)
        return r.returncode == 0 and f'"{self.mark}"' in r.stdout

    def reg_add(self, key, value, kind, data, view=None):
        argv = ["timeout", "60", "wine", "reg", "add", key, "/v", value, "/t", kind, "/d", data, "/f"]
        if view:
            argv.append(f"/reg:{view}")
        self._run(argv, 70)

    def reg_add_key(self, key, view=None):
        argv = ["timeout", "60", "wine", "reg", "add", key, "/f"]
        if view:
            argv.append(f"/reg:{view}")
        self._run(argv, 70)
        self.settle()

    def reg_delete_key(self, key, view=None):
        argv = ["timeout", "60", "wine", "reg", "delete", key, "/f"]
        if view:
            argv.append(f"/reg:{view}")
        self._run(argv, 70, check=False)

    def reg_query(self, key, value, view=None):
        """The value's data as reg prints it, or None when it is missing."""
        argv = ["timeout", "60", "wine", "reg", "query", key, "/v", value]
        if view:
            argv.append(f"/reg:{view}")
        r = self._run(argv, 70, check=False)
        if r.returncode != 0:
            return None
        for line in r.stdout.splitlines():
            parts = line.strip().split(None, 2)
            if len(parts) >= 2 and parts[0].lower() == value.lower() and parts[1].startswith("REG_"):
                return parts[2] if len(parts) > 2 else ""
        return None

    def drive_c(self, *parts):
        return os.path.join(self.prefix, "drive_c", *parts)

    # --------------------------------------------------------------- servers
    def start_server(self, script, *args):
        argv = [sys.executable, os.path.join(SRC, "tests", "servers", script), *args]
        p = subprocess.Popen(argv, stdout=subprocess.PIPE, stdin=subprocess.DEVNULL,
                             env=self.env, start_new_session=True, text=True)
        self.procs.append(p)
        self.log(wait_ready(p, script))
        return p

    def start_vendor(self, package, *args):
        return self.start_server("vendor_service.py", "--host", self.address, "--port", "80",
                                 "--package", package, "--lifetime", "280",
                                 "--log-dir", self.logdir, *args)

    def vendor_requests(self, method="POST"):
        path = os.path.join(self.logdir, "vendor_service.log")
        if not os.path.exists(path):
            return []
        with open(path, encoding="utf-8") as f:
            rows = [json.loads(line) for line in f if line.strip()]
        return [r for r in rows if r.get("method") == method]

    # ------------------------------------------------------------ installer
    def start_installer(self, exe=None, args=()):
        exe = exe or os.environ["NI_INSTALLER"]
        # Run from a copy in a download folder, as a user would.
        downloads = self.drive_c("users", "Public", "Downloads")
        os.makedirs(downloads, exist_ok=True)
        local = os.path.join(downloads, os.path.basename(exe))
        shutil.copyfile(exe, local)
        self.installer = subprocess.Popen(["timeout", "280", "wine", local, *args], env=self.env,
                                          stdin=subprocess.DEVNULL, start_new_session=True)
        self.procs.append(self.installer)
        self.start_driver(290)
        # The driver acts only on windows of the copy started here.
        windows_path = "C:\\" + os.path.relpath(local, self.drive_c()).replace("/", "\\")
        if self.ask(f"owner {windows_path}") != "ok":
            raise Failure("the driver did not take the installer's path")

    def start_driver(self, seconds):
        """The driver (NI_DRIVER), bounded by seconds, once it is ready."""
        self.driver = subprocess.Popen(["timeout", str(seconds), "wine", os.environ["NI_DRIVER"]],
                                       env=self.env, stdin=subprocess.PIPE,
                                       stdout=subprocess.PIPE, start_new_session=True)
        self.procs.append(self.driver)
        line = self._read_driver(60)
        if line != "READY":
            raise Failure(f"driver did not start: {line!r}")

    def _read_driver(self, seconds):
        r, _, _ = select.select([self.driver.stdout], [], [], seconds)
        if not r:
            raise Failure("the driver did not answer in time")
        line = self.driver.stdout.readline()
        if not line:
            raise Failure("the driver ended")
        return line.decode("utf-8", "replace").rstrip("\r\n")

    def ask(self, command, seconds=60):
        self.driver.stdin.write((command + "\n").encode("utf-8"))
        self.driver.stdin.flush()
        return self._read_driver(seconds)

    # ---- the user's view
    def wait_wizard(self, caption, ms=60000):
        a = self.ask(f"wait {ms} {caption}", ms / 1000 + 30)
        if not a.startswith("ok"):
            raise Failure(f"no window captioned {caption!r}: {a}; {self.installer_state()}")
        return a

    def installer_state(self):
        """What became of the installer, for a failure's report."""
        code = self.installer.poll() if self.installer else None
        state = "running" if code is None else f"ended with {code}{EXIT_WORDS.get(code, '')}"
        return f"the installer {state}; windows: {self.ask('list')}"

    def page(self):
        return self.ask("page").split(" ", 1)[1]

    def wait_page(self, name, seconds=60):
        deadline = time.monotonic() + seconds
        seen = None
        while time.monotonic() < deadline:
            seen = self.page()
            if seen == name:
                return
            time.sleep(0.2)
        raise Failure(f"page {name!r} not shown within {seconds} s (showing {seen!r})")

    def wait_until(self, what, predicate, seconds=60):
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            v = predicate()
            if v:
                return v
            time.sleep(0.2)
        raise Failure(f"{what}: not within {seconds} s")

    @staticmethod
    def unescape(s):
        out, i = [], 0
        while i < len(s):
            c = s[i]
            if c == "\\" and i + 1 < len(s):
                n = s[i + 1]
                out.append({"n": "\n", "r": "\r"}.get(n, n))
                i += 2
                continue
            out.append(c)
            i += 1
        return "".join(out)

    def text(self, scope, cid):
        a = self.ask(f"text {scope} {cid}")
        if not a.startswith("text"):
            raise Failure(f"no control {cid} in {scope}: {a}")
        return self.unescape(a[5:])

    def texts(self, scope="W"):
        a = self.ask(f"texts {scope}")
        return a[6:] if a.startswith("texts") else ""

    def state(self, scope, cid):
        a = self.ask(f"state {scope} {cid}")
        if not a.startswith("state"):
            raise Failure(f"no control {cid} in {scope}: {a}")
        return dict(kv.split("=") for kv in a.split()[1:])

    def press(self, scope, cid):
        a = self.ask(f"click {scope} {cid}")
        if a != "ok":
            raise Failure(f"cannot press {cid} in {scope}: {a}")

    def box(self, seconds=30, new=False):
        a = self.ask(f"box {int(seconds * 1000)}{' new' if new else ''}", seconds + 30)
        if not a.startswith("ok"):
            raise Failure(f"no box within {seconds} s")
        return self.unescape(a.split(" ", 2)[2] if a.count(" ") >= 2 else "")

    def no_box(self, seconds):
        a = self.ask(f"box {int(seconds * 1000)}", seconds + 30)
        return not a.startswith("ok")

    def wait_no_box(self, seconds=10):
        """True once no box of the installer shows (within seconds)."""
        deadline = time.monotonic() + seconds
        while time.monotonic() < deadline:
            if self.no_box(0.3):
                return True
        return False

    def box_gone(self, seconds=30):
        return self.ask(f"boxgone {int(seconds * 1000)}", seconds + 30) == "ok"

    def wizard_gone(self, seconds=60):
        return self.ask(f"gone {int(seconds * 1000)}", seconds + 30) == "ok"

    def installer_exit(self, seconds=60):
        try:
            return self.installer.wait(seconds)
        except subprocess.TimeoutExpired:
            raise Failure(f"the installer did not exit within {seconds} s")

    def rect(self, scope="W"):
        a = self.ask(f"rect {scope}")
        if not a.startswith("rect"):
            return None
        return tuple(int(v) for v in a.split()[1:])

    def screenshot(self, path, scope="W"):
        r = self.rect(scope)
        if not r:
            raise Failure(f"no window to photograph for {path}; {self.installer_state()}")
        x, y, w, h = r
        if not self._display_is_own():
            raise Failure(f"{self.display} is not this session's display before {path}")
        subprocess.run(["timeout", "30", "import", "-display", self.display, "-window", "root",
                        "-crop", f"{w}x{h}+{x}+{y}", "+repage", path], check=True,
                       stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not self._display_is_own():
            os.unlink(path)
            raise Failure(f"{self.display} is not this session's display after {path}")
        return path

    # -------------------------------------------------------------- closing
    def close(self):
        if self.driver and self.driver.poll() is None:
            try:
                self.driver.stdin.write(b"quit\n")
                self.driver.stdin.flush()
                self.driver.wait(5)
            except (OSError, subprocess.TimeoutExpired):
                pass
        for p in reversed(self.procs):
            if p.poll() is None:
                peer_common.stop_group(p)
        if self.env and not self.attach:
            subprocess.run(["timeout", "30", "wineserver", "-k"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            subprocess.run(["timeout", "30", "wineserver", "-w"], env=self.env,
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
        if not self.attach and os.environ.get("NI_E2E_KEEP") != "1":
            shutil.rmtree(self.prefix, ignore_errors=True)
        if self.lock:
            try:
                os.unlink(self.lock.name)
            except OSError:
                pass
            self.lock.close()
            self.lock = None
