#!/usr/bin/python3
"""End-to-end tests of the built client program under Xvfb, driven through the
accessibility tree (AT-SPI) as a person would, against the demo stack on loopback.

Usage: client_e2e.py CLIENT FAKE_SERVICE [TEST ...]
Runs inside a private network namespace and a D-Bus session with an unlocked keyring
(scripts/in-netns.sh, scripts/with-keyring.sh). Tests: flow, sigkill, sigterm, second_start.
A tray host of its own (tray_host.py) stands in for the desktop's, so that the tray menu is
read and clicked over D-Bus as a desktop's panel does.
"""
import glob
import http.server
import json
import os
import shutil
import signal
import socket
import subprocess
import sys
import tempfile
import threading
import time
import urllib.request
import uuid

CLIENT, FAKE_SERVICE = sys.argv[1], sys.argv[2]
SELECTED = sys.argv[3:] or ["flow", "sigkill", "sigterm", "second_start"]
SERVICE_PORT, SERVER_PORT, DOWN_PORT, TARGET_PORT = 18080, 18443, 18444, 18500
KEY = "e2e-" + uuid.uuid4().hex[:12]
USER_ID = str(uuid.uuid4())
WORK = tempfile.mkdtemp(prefix="vexlora-e2e-")
MARKER = "through-the-tunnel-" + uuid.uuid4().hex[:8]
TRAY_ITEMS = os.path.join(WORK, "tray-items")


def log(message):
    print(f"[e2e {time.strftime('%H:%M:%S')}] {message}", flush=True)


def wait_for(what, check, timeout=20.0, interval=0.1):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        result = check()
        if result:
            return result
        time.sleep(interval)
    raise AssertionError(f"timed out waiting for {what}")


def port_open(port):
    with socket.socket() as probe:
        probe.settimeout(0.2)
        return probe.connect_ex(("127.0.0.1", port)) == 0


# --- the environment: display, the client's folders, GNOME's proxy settings in a keyfile
ENV = dict(os.environ)
ENV.update({
    "LOCALAPPDATA": os.path.join(WORK, "local"),
    "TMPDIR": os.path.join(WORK, "tmp"),
    "GSETTINGS_BACKEND": "keyfile",
    "QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1",
    "QT_QPA_PLATFORM": "xcb",
    "QT_LOGGING_RULES": "vexlora.*=true",
    "DISPLAY": ":77",
    "NO_AT_BRIDGE": "0",
})
for folder in (ENV["LOCALAPPDATA"], ENV["TMPDIR"]):
    os.makedirs(folder, exist_ok=True)
os.environ.update(ENV)
processes = []


def start(command, **kwargs):
    process = subprocess.Popen(command, env=ENV, **kwargs)
    processes.append(process)
    return process


def gsettings(*args):
    return subprocess.run(["gsettings", *args], env=ENV, capture_output=True, text=True, check=True).stdout.strip()


def stop_everything():
    for process in reversed(processes):
        if process.poll() is None:
            process.terminate()
            try:
                process.wait(5)
            except subprocess.TimeoutExpired:
                process.kill()
    shutil.rmtree(WORK, ignore_errors=True)


def start_stack():
    start(["Xvfb", ":77", "-noreset", "-screen", "0", "1024x768x24", "-nolisten", "tcp"],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the display", lambda: os.path.exists("/tmp/.X11-unix/X77"))
    with open(os.path.join(WORK, "server.json"), "w") as f:
        f.write(f'''{{"log": {{"loglevel": "warning", "access": "{WORK}/access.log"}},
  "inbounds": [{{"listen": "127.0.0.1", "port": {SERVER_PORT}, "protocol": "vless",
    "settings": {{"clients": [{{"id": "{USER_ID}"}}], "decryption": "none"}},
    "streamSettings": {{"network": "tcp", "security": "none"}}}}],
  "outbounds": [{{"protocol": "freedom"}}]}}''')
    start(["v2ray", "-c", os.path.join(WORK, "server.json")], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    links = [f"vless://{USER_ID}@127.0.0.1:{SERVER_PORT}?security=none&type=tcp#Demo%20Amsterdam",
             f"vless://{USER_ID}@127.0.0.1:{DOWN_PORT}?security=none&type=tcp#Demo%20Down"]
    accounts = {
        "accounts": {KEY: {"body": {
            "isFound": True,
            "user": {"shortUuid": KEY, "daysLeft": 30, "trafficUsed": "1.2 GB", "trafficLimit": "100 GB",
                     "username": "e2e-user", "expiresAt": "2030-01-01T00:00:00.000Z", "isActive": True,
                     "userStatus": "ACTIVE"},
            "links": links}}},
        "updates": {"body": {"need_update": False, "force_update": False}},
    }
    with open(os.path.join(WORK, "accounts.json"), "w") as f:
        json.dump(accounts, f)
    start([FAKE_SERVICE, "--port", str(SERVICE_PORT), "--accounts", os.path.join(WORK, "accounts.json")],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)

    class Target(http.server.BaseHTTPRequestHandler):
        def do_GET(self):
            body = MARKER.encode()
            self.send_response(200)
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            self.wfile.write(body)

        def log_message(self, *args):
            pass

    target = http.server.ThreadingHTTPServer(("127.0.0.1", TARGET_PORT), Target)
    threading.Thread(target=target.serve_forever, daemon=True).start()
    wait_for("the demo stack", lambda: port_open(SERVICE_PORT) and port_open(SERVER_PORT))
    # A desktop's tray host, before any client: Qt then puts the tray on D-Bus.
    start(["/usr/bin/python3", os.path.join(os.path.dirname(os.path.abspath(__file__)), "tray_host.py"), TRAY_ITEMS],
          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_for("the tray host", lambda: os.path.exists(TRAY_ITEMS))


# --- the tray, as a desktop's tray host sees it (StatusNotifierItem and its dbusmenu)
def tray_call(name, path, interface, method, arguments):
    from gi.repository import Gio, GLib
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    return bus.call_sync(name, path, interface, method, arguments, None, Gio.DBusCallFlags.NONE, 5000, None).unpack()


def tray_menu():
    """The entries of the newest client's tray menu: {label: (id, enabled)}."""
    from gi.repository import GLib
    with open(TRAY_ITEMS) as f:
        names = f.read().split()
    if not names:
        return None, None, {}  # not registered yet
    name = names[-1]
    menu = tray_call(name, "/StatusNotifierItem", "org.freedesktop.DBus.Properties", "Get",
                     GLib.Variant("(ss)", ("org.kde.StatusNotifierItem", "Menu")))[0]
    _, (root_id, _, children) = tray_call(name, menu, "com.canonical.dbusmenu", "GetLayout",
                                          GLib.Variant("(iias)", (0, -1, [])))
    entries = {}
    for child in children:
        entry_id, properties, _ = child
        label = properties.get("label", "").replace("_", "")
        if label:
            entries[label] = (entry_id, properties.get("enabled", True))
    return name, menu, entries


def tray_click(label):
    from gi.repository import GLib
    def ready():
        name, menu, entries = tray_menu()
        entry = entries.get(label)
        return (name, menu, entry[0]) if entry and entry[1] else None
    name, menu, entry_id = wait_for(f"the tray entry '{label}'", ready, timeout=20)
    log(f"tray: click '{label}'")
    tray_call(name, menu, "com.canonical.dbusmenu", "Event",
              GLib.Variant("(isvu)", (entry_id, "clicked", GLib.Variant("i", 0), 0)))


# --- the client and its window, through AT-SPI
pyatspi = None


def start_client(*arguments):
    client = start([CLIENT, *arguments], stdout=open(os.path.join(WORK, "client.out"), "a"), stderr=subprocess.STDOUT)
    return client


def application(pid):
    def find():
        desktop = pyatspi.Registry.getDesktop(0)
        for index in range(desktop.childCount):
            app = desktop.getChildAtIndex(index)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        return None
    return wait_for("the client on the accessibility bus", find, timeout=30)


def find_node(root, name=None, role=None, contains=None):
    def matches(node):
        try:
            node_name = node.name or ""
            return ((name is None or node_name == name) and (contains is None or contains in node_name)
                    and (role is None or node.getRole() == role))
        except Exception:
            return False
    queue = [root]
    while queue:
        node = queue.pop(0)
        if node is None:
            continue
        if node is not root and matches(node):
            return node
        try:
            queue.extend(node.getChildAtIndex(i) for i in range(node.childCount))
        except Exception:
            continue
    return None


def press(app, name, role=None, timeout=20):
    def ready():
        node = find_node(app, name=name, role=role)
        if node is None:
            return None
        states = node.getState()
        return node if states.contains(pyatspi.STATE_SENSITIVE) and states.contains(pyatspi.STATE_SHOWING) else None
    node = wait_for(f"the control '{name}'", ready, timeout)
    action = node.queryAction()
    log(f"press '{name}' ({node.getRoleName()}, actions {[action.getName(i) for i in range(action.nActions)]})")
    for index in range(action.nActions):
        if action.getName(index) in ("Press", "press", "click"):
            action.doAction(index)
            return
    action.doAction(0)


def action_index(node, name):
    action = node.queryAction()
    for index in range(action.nActions):
        if action.getName(index) == name:
            return action, index
    raise AssertionError(f"no action '{name}' on '{node.name}'")


def server_list_through_at(app):
    """The server list page as a screen reader uses it: the favourite action said in
    Russian and working, the sort menu closed after an item is pressed."""
    press(app, "Выбрать сервер", pyatspi.ROLE_PUSH_BUTTON)
    row = wait_for("the server rows", lambda: find_node(app, contains="Demo Down", role=pyatspi.ROLE_LIST_ITEM))
    action, favourite = action_index(row, "favorite")
    assert action.getDescription(favourite) == "Добавить в избранное", action.getDescription(favourite)
    action.doAction(favourite)
    def marked():
        node = find_node(app, contains="Demo Down", role=pyatspi.ROLE_LIST_ITEM)
        if node is None:
            return None
        again, index = action_index(node, "favorite")
        return again.getDescription(index) == "Удалить из избранного"
    wait_for("the row marked as a favourite", marked)
    row = find_node(app, contains="Demo Down", role=pyatspi.ROLE_LIST_ITEM)  # moved up: a row of its own now
    press_action, press_index = action_index(row, "Press")
    assert press_action.getDescription(press_index) == "Выбрать сервер", press_action.getDescription(press_index)
    log("the favourite action is said in Russian and works")
    # An open menu is not among the window's children: a screen reader meets it through
    # the focus event of its active item, and so does this test.
    from gi.repository import GLib
    focused = []
    def on_focus(event):
        focused.append(event.source)
    pyatspi.Registry.registerEventListener(on_focus, "object:state-changed:focused")
    def pumped(check):
        def step():
            while GLib.MainContext.default().pending():
                GLib.MainContext.default().iteration(False)
            return check()
        return step
    sort = wait_for("the sort control", lambda: find_node(app, name="Сортировка: Избранные"))
    sort_action, sort_index = action_index(sort, "Press")
    focused.clear()
    sort_action.doAction(sort_index)
    menu_items = (pyatspi.ROLE_MENU_ITEM, pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_RADIO_MENU_ITEM)
    def menu_item():
        for node in focused:
            try:
                if node.getRole() in menu_items:
                    return node
            except Exception:
                pass
        return None
    active = wait_for("the sort menu's active item", pumped(menu_item))
    assert active.name == "Избранные", active.name
    menu = active.parent
    item = next(menu.getChildAtIndex(i) for i in range(menu.childCount) if menu.getChildAtIndex(i).name == "По названию")
    item_action, item_index = action_index(item, "Press")
    item_action.doAction(item_index)
    wait_for("the sort chosen", lambda: find_node(app, name="Сортировка: По названию"))
    wait_for("the sort menu closed", lambda: not menu.getState().contains(pyatspi.STATE_SHOWING))
    pyatspi.Registry.deregisterEventListener(on_focus, "object:state-changed:focused")
    log("the sort menu closes after an item is pressed through AT")
    press(app, "Назад")
    wait_for("home again", lambda: find_node(app, name="Подключиться", role=pyatspi.ROLE_PUSH_BUTTON))


def sign_in(app):
    field = wait_for("the access key field", lambda: find_node(app, name="Ключ доступа", role=pyatspi.ROLE_TEXT))
    field.queryEditableText().setTextContents(KEY)
    press(app, "Войти", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the navigator", lambda: find_node(app, name="Главная"), timeout=30)
    log("signed in")


def connect(app):
    wait_for("the server card", lambda: find_node(app, name="Demo Amsterdam"), timeout=30)
    press(app, "Подключиться", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the proxy switched to the core", lambda: gsettings("get", "org.gnome.system.proxy", "mode") == "'manual'"
             and gsettings("get", "org.gnome.system.proxy.http", "port") == "10809", timeout=30)
    wait_for("the disconnect button", lambda: find_node(app, name="Отключиться"), timeout=30)
    log("connected")


def xray_folders():
    return glob.glob(os.path.join(ENV["TMPDIR"], "xray_*"))


def core_running():
    """A core of this test's clients: in this test's own network namespace, never another
    program's on the same machine."""
    return subprocess.run(["pgrep", "--ns", str(os.getpid()), "--nslist", "net", "-f", "assets/xray/xray -c"],
                          capture_output=True).returncode == 0


def user_proxy():
    gsettings("set", "org.gnome.system.proxy.http", "host", "proxy.example.lan")
    gsettings("set", "org.gnome.system.proxy.http", "port", "3128")
    gsettings("set", "org.gnome.system.proxy", "mode", "manual")


def users_proxy_is_back():
    return (gsettings("get", "org.gnome.system.proxy", "mode") == "'manual'"
            and gsettings("get", "org.gnome.system.proxy.http", "host") == "'proxy.example.lan'"
            and gsettings("get", "org.gnome.system.proxy.http", "port") == "3128")


def reset_proxy():
    gsettings("reset-recursively", "org.gnome.system.proxy")


def secrets_at_rest():
    """Files of the client's folders, and its log, that hold the key or the user id."""
    leaks = []
    roots = [ENV["LOCALAPPDATA"], ENV.get("XDG_CONFIG_HOME", ""), ENV.get("XDG_DATA_HOME", ""), ENV["TMPDIR"]]
    for root in filter(None, roots):
        for folder, _, files in os.walk(root):
            for name in files:
                path = os.path.join(folder, name)
                if "keyrings" in path:  # the keyring's own (encrypted) store
                    continue
                try:
                    with open(path, "rb") as f:
                        data = f.read()
                except OSError:
                    continue
                if KEY.encode() in data or USER_ID.encode() in data:
                    leaks.append(path)
    with open(os.path.join(WORK, "client.out"), "rb") as f:
        out = f.read()
    if KEY.encode() in out or USER_ID.encode() in out:
        leaks.append("client output")
    return leaks


def key_in_keyring():
    return subprocess.run(["secret-tool", "lookup", "server", "Vexlora", "user", "short_uuid"],
                          capture_output=True, env=ENV).returncode == 0


# --- the tests
def test_flow():
    reset_proxy()
    client = start_client()
    app = application(client.pid)
    sign_in(app)
    server_list_through_at(app)
    connect(app)
    assert gsettings("get", "org.gnome.system.proxy.http", "host") == "'127.0.0.1'"
    assert gsettings("get", "org.gnome.system.proxy.socks", "port") == "10808"
    opener = urllib.request.build_opener(urllib.request.ProxyHandler({"http": "http://127.0.0.1:10809"}))
    body = opener.open(f"http://localhost:{TARGET_PORT}/page", timeout=10).read().decode()
    assert body == MARKER, body
    with open(os.path.join(WORK, "access.log")) as f:
        assert f"localhost:{TARGET_PORT}" in f.read(), "the request did not pass the server core"
    log("a request went through the tunnel")
    # The tray's entry does what the button does.
    tray_click("Отключить")
    wait_for("the proxy off", lambda: gsettings("get", "org.gnome.system.proxy", "mode") == "'none'", timeout=20)
    wait_for("the connect button", lambda: find_node(app, name="Подключиться", role=pyatspi.ROLE_PUSH_BUTTON))
    tray_click("Подключить")
    wait_for("the proxy on again", lambda: gsettings("get", "org.gnome.system.proxy", "mode") == "'manual'", timeout=30)
    wait_for("the disconnect button", lambda: find_node(app, name="Отключиться"), timeout=30)
    log("the tray's Подключить / Отключить work")
    press(app, "Отключиться", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the proxy off", lambda: gsettings("get", "org.gnome.system.proxy", "mode") == "'none'", timeout=20)
    wait_for("no core", lambda: not core_running())
    assert not xray_folders(), xray_folders()
    log("disconnected: proxy off, no core, no configuration folder")
    assert key_in_keyring()
    home_tab = find_node(app, name="Главная", role=pyatspi.ROLE_PAGE_TAB)
    assert home_tab is not None and home_tab.getState().contains(pyatspi.STATE_SELECTED)
    press(app, "Настройки", pyatspi.ROLE_PAGE_TAB)
    wait_for("the settings tab selected", lambda: find_node(app, name="Настройки", role=pyatspi.ROLE_PAGE_TAB)
             .getState().contains(pyatspi.STATE_SELECTED))
    assert not home_tab.getState().contains(pyatspi.STATE_SELECTED)
    log("the bottom bar is a page tab list: pressing a tab selects it")
    press(app, "Выйти из аккаунта", pyatspi.ROLE_PUSH_BUTTON)
    press(app, "Выйти", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the key screen", lambda: find_node(app, name="Ключ доступа", role=pyatspi.ROLE_TEXT), timeout=20)
    wait_for("the key gone from the keyring", lambda: not key_in_keyring())
    log("signed out: the key is gone from the keyring")
    client.send_signal(signal.SIGTERM)
    client.wait(20)
    leaks = secrets_at_rest()
    assert not leaks, f"the key or the user id is in {leaks}"


def signed_in_client():
    """A started client past its first screen, signed in whether or not a key was stored."""
    client = start_client()
    app = application(client.pid)
    first = wait_for("the first screen", lambda: find_node(app, name="Ключ доступа", role=pyatspi.ROLE_TEXT)
                     or find_node(app, name="Главная"), timeout=30)
    if first.getRole() == pyatspi.ROLE_TEXT:
        sign_in(app)
    return client, app


def connected_client_with_users_proxy():
    reset_proxy()
    user_proxy()
    client, app = signed_in_client()
    connect(app)
    return client


def test_sigkill():
    client = connected_client_with_users_proxy()
    client.send_signal(signal.SIGKILL)
    client.wait(10)
    wait_for("the core gone with the client", lambda: not core_running(), timeout=10)
    restarted = start_client()
    started = time.monotonic()
    wait_for("the user's own proxy back", users_proxy_is_back, timeout=10, interval=0.02)
    elapsed = time.monotonic() - started
    assert elapsed < 1.0, f"the user's proxy came back after {elapsed:.2f} s"
    assert not xray_folders(), xray_folders()
    log(f"after SIGKILL: the user's proxy back {elapsed * 1000:.0f} ms after the new start")
    restarted.send_signal(signal.SIGTERM)
    restarted.wait(20)


def test_sigterm():
    client = connected_client_with_users_proxy()
    client.send_signal(signal.SIGTERM)
    # An impatient second request while the way out runs must not cut it short.
    time.sleep(0.05)
    for again in (signal.SIGTERM, signal.SIGINT):
        try:
            client.send_signal(again)
        except ProcessLookupError:
            break
    client.wait(20)
    assert users_proxy_is_back(), "the user's proxy is not back"
    assert not core_running()
    assert not xray_folders(), xray_folders()
    log("after SIGTERM, then SIGTERM and SIGINT 50 ms later: the user's proxy back, no core, no folder")


def window_showing(app):
    node = find_node(app, name="Главная", role=pyatspi.ROLE_PAGE_TAB)
    return node is not None and node.getState().contains(pyatspi.STATE_SHOWING)


def test_second_start():
    """Started at login: no window; a start from the menu then shows the running client's."""
    client, app = signed_in_client()  # stores the key
    client.send_signal(signal.SIGTERM)
    client.wait(20)
    client = start_client("--minimized")
    app = application(client.pid)
    wait_for("the tray", lambda: "[Tray] Initialized" in open(os.path.join(WORK, "client.out")).read(), timeout=30)
    assert not window_showing(app), "a start at login showed the window"
    log("started with --minimized: in the tray, no window")
    started = time.monotonic()
    second = start_client()
    assert second.wait(10) == 0
    took = time.monotonic() - started
    assert took < 1.0, f"the second start took {took:.2f} s to leave"
    assert client.poll() is None
    wait_for("the first client's window", lambda: window_showing(app), timeout=10)
    log(f"a second start left in {took * 1000:.0f} ms and the first client's window is shown")
    client.send_signal(signal.SIGTERM)
    client.wait(20)


def test_soak():
    """Connect/disconnect cycles with the real core (not part of the test run: scripts/soak.sh)."""
    cycles = int(os.environ.get("VEXLORA_SOAK_CYCLES", "500"))
    reset_proxy()
    client, app = signed_in_client()

    def fds():
        return len(os.listdir(f"/proc/{client.pid}/fd"))

    def rss_kib():
        with open(f"/proc/{client.pid}/status") as f:
            return int(next(line for line in f if line.startswith("VmRSS")).split()[1])

    def cores():
        return int(subprocess.run(["pgrep", "-fc", "assets/xray/xray -c"], capture_output=True, text=True).stdout or 0)

    connect(app)  # warm-up: the first connect opens the statistics client and the proxy switch
    press(app, "Отключиться", pyatspi.ROLE_PUSH_BUTTON)
    wait_for("the proxy off", lambda: gsettings("get", "org.gnome.system.proxy", "mode") == "'none'", timeout=20)
    baseline = (fds(), rss_kib())
    log(f"baseline after one cycle: {baseline[0]} descriptors, RSS {baseline[1]} KiB")
    started = time.monotonic()
    samples = []
    for cycle in range(1, cycles + 1):
        press(app, "Подключиться", pyatspi.ROLE_PUSH_BUTTON)
        wait_for("connected", lambda: find_node(app, name="Отключиться"), timeout=30, interval=0.02)
        press(app, "Отключиться", pyatspi.ROLE_PUSH_BUTTON)
        wait_for("disconnected", lambda: find_node(app, name="Подключиться") and not core_running(), timeout=30,
                 interval=0.02)
        if cycle % 50 == 0:
            samples.append((cycle, fds(), rss_kib(), cores(), len(xray_folders())))
            log(f"cycle {cycle}: {samples[-1][1]} descriptors, RSS {samples[-1][2]} KiB, cores {samples[-1][3]}, "
                f"folders {samples[-1][4]}")
    elapsed = time.monotonic() - started
    end = samples[-1] if samples else (cycles, fds(), rss_kib(), cores(), len(xray_folders()))
    log(f"{cycles} cycles in {elapsed:.0f} s ({elapsed / cycles * 1000:.0f} ms a cycle)")
    assert end[3] == 0, f"{end[3]} cores still running"
    assert end[4] == 0, f"{end[4]} configuration folders left"
    assert end[1] <= baseline[0] + 5, f"descriptors grew from {baseline[0]} to {end[1]}"
    assert gsettings("get", "org.gnome.system.proxy", "mode") == "'none'"
    client.send_signal(signal.SIGTERM)
    client.wait(20)


def main():
    global pyatspi
    failures = 0
    try:
        start_stack()
        import pyatspi as module  # only once the display and the bus exist
        pyatspi = module
        for name in SELECTED:
            log(f"--- {name}")
            try:
                globals()[f"test_{name}"]()
                log(f"PASS {name}")
            except Exception as error:  # report and go on with the next test
                failures += 1
                log(f"FAIL {name}: {error!r}")
                try:
                    with open(os.path.join(WORK, "client.out")) as f:
                        print(f.read()[-4000:])
                except OSError:
                    pass
            for process in processes:
                if process.args[0] == CLIENT and process.poll() is None:
                    process.kill()
                    process.wait()
    finally:
        stop_everything()
    print(f"{len(SELECTED) - failures} passed, {failures} failed")
    return 1 if failures else 0


if __name__ == "__main__":
    sys.exit(main())
