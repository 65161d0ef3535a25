#!/usr/bin/env python3
"""A clerk's day at the front desk, typed like a person.

On a private 1600x1000 X desktop with openbox, the demo folder is prepared as
`make run` prepares it (scripts/make-demo.sh, into a TAVO_HOME of its own with
a free port), a department and an employee with an attendance card are
seeded, and the server and the client are started as `make run` starts them,
with QT_QPA_PLATFORM=xcb. Then everything goes through the X server with
xdotool:

  - log in by keyboard as USER;
  - with a timed reminder due, type the employee's card number and Enter at
    the clock-in terminal: the reminder comes up without taking the
    keyboard, clear of the menu and the terminal where the screen has room,
    and above the terminal once the terminal is moved over it; the clock
    event is stored;
  - check a walk-in into 101 (double click on the room number, the guest typed
    into the registration form, the desk's negotiated price kind), post a
    deposit and a charge in the fee window, check the guest out and see the
    room dirty; in the fee window and at check-out the folio's number and
    Enter typed at the keyboard's own pace show that folio, and at check-out
    so do the guest's name and Enter;
  - check the next walk-in into 201 and see a folio of their own, paid by
    them, at the time they arrived;
  - begin a third walk-in into 202 while the form still holds the second
    guest's folio, and read beside it whose folio that is;
  - add a department through the caption of the department window;
  - begin a new employee on the record card, close it, press Esc on its
    save question and find the card still there with what was typed;
  - in the fee window, which opens showing the newest open folio, type
    another folio's number over it at the keyboard's own pace, its last digit
    and two more keys while the server is stopped (SIGSTOP) for a few
    seconds: once the server goes on (SIGCONT) the box holds every key typed
    and that folio was loaded once; then Enter and a charge added with 增加,
    which is stored on the folio typed, and the same charge again, its name
    typed after a click into the name box that kept it: stored as typed;
  - a new employee's number typed over the card's proposal: the 工号 box
    follows it and the employee is stored with it as 工号;
  - in 签单记账 type one open folio's number, then the other's over it: the
    second takes the first's place and loads; a slip added with 增加 while
    the server is stopped, and the window closed by its title bar meanwhile:
    the window stays until the server goes on, the slip and its "签单记账"
    log line are stored on the second folio, and then the window closes;
  - open every window of the main menu and see each, with every message box
    it brings, wholly on the screen, frame included, the menu where it was,
    and every window that has room beside the menu clear of it (a wider one
    from the screen's left edge).

  - (parts of their own) leave the desk by the menu's exit with the fee
    window and the check-out window open on a folio: both close and the
    login window comes in front; a click where 增加 and ✔ were, and an amount
    typed after each, store nothing. Logged in again, the fee window shows
    nothing typed before the exit; a deposit added while the server is
    stopped and the power button pressed meanwhile: the exit waits for the
    save, the deposit is stored once, then no window of the clerk's is left.
    With the fee window open, restart the server: 增加 tells the lost login
    once, in a box above the transport window the reconnection showed and
    with the keyboard, nothing "请稍后再试", the login window in front; after
    the login the same fee window stores the deposit.

With --part the day runs one part on a desktop of its own, the log-in first:
"reminder" (the clock-in with the reminder due), "check-out" (the two
walk-ins and the check-out between them), "records" (a walk-in, the kept
folio's owner, the department and the record card), "typing" (the fee
window typed into while the server is stopped), "exit" (the menu's exit
with windows open, and the fee window built anew after it), "exit-save" (the
menu's exit during a save), "lost-login" (the server restarted under the fee
window), "slips" (签单记账 typed over and closed during its save) or "menu" (the main
menu's windows, with --share K/N the K-th of N runs of its functions), on a
screen of --screen's size (1600x1000 by default), so that no run is long on
a busy machine. Without it the whole day runs on one desktop.

What the programs stored is read from the server's files, what the client
asked for from the server's trace; the windows' geometry from xdotool,
xwininfo and _NET_FRAME_EXTENTS.

Usage: front_desk_day.py --build BUILD_DIR --source SOURCE_DIR [--part PART [--share K/N]] [--screen WxH]
"""

import argparse
import glob
import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import xdesk  # noqa: E402
from xdesk import DesktopError, retry, settle, tag, wait_until  # noqa: E402

ROOM_DB = "kfxx\\Kfjbxx.Rvl"
ROOM_ITEM = "客房基本信息"
FOLIO_REGISTER = "kzxx\\Jzh.Rvl"
FOLIO_ITEM = "结账号信息"
STAFF_SUMMARY = "Ygxx\\YgJmxx.RVL"
STAFF_DETAIL = "Ygxx\\Ygxx.RVL"
CARD = "8800000001"
TIMED_TASKS = "dsrwzl\\dsrwzl.RVL"
REMINDER_TITLE = "^定时任务计划$"

# Where the windows' controls are, in pixels of their client areas, as the
# programs lay them out on this desktop (96 dpi, the packaged fonts). The main
# menu places its buttons in twips; the others come from their layouts.
MENU_FUNCTION_X = 106  # the function buttons' column: (225 + 120 + 800 + 450) twips


def menu_function_y(index):
    """The centre of the index-th function button of a menu group."""
    return round((180 + 240 + 200 + 1000 * index + 450) * 96 / 1440)


DESK_VACANT_ROW1 = (35, 68)   # 客人入住登记: room number of the first vacant row
DESK_REGISTER = (23, 576)     # DjCmd
DESK_COMMIT = (53, 576)       # QrCmd
FORM_NAME = (155, 50)         # 住客信息: Krxm
FORM_PRICE_KIND = (120, 412)  # Fjzl
FORM_PRICE = (380, 412)       # Qrfj
FORM_DONE = (884, 510)        # ExitCmd
FEE_FOLIO = (180, 21)         # 账号账务详细信息清单: Jzh
FEE_GUEST = (145, 50)         # Krxm
FEE_AMOUNT = (463, 546)       # deposits: Yje
FEE_REMARK = (743, 546)       # Xysm
FEE_ADD = (74, 574)           # YjAdd / XfAdd
FEE_CATERING_TAB = (251, 109)
FEE_CHARGE_NAME = (170, 518)  # Cymc
FEE_CHARGE_AMOUNT = (184, 546)  # Xfje
CHECKOUT_FOLIO = (180, 21)    # 客人结账退房: Jzh
CHECKOUT_GUEST = (482, 21)    # Krxm
CHECKOUT_COMPUTE = (23, 187)  # DjCmd
CHECKOUT_CONFIRM = (53, 187)  # QrCmd
DEPT_NAME = (200, 368)        # 部门信息管理: Bmmc
DEPT_ADD_CAPTION = (88, 398)  # LbAdd, the caption 增加部门

SLIPS_FOLIO = (177, 21)       # 客人记账号综合消费服务签单记账: Jzh
SLIPS_CHARGE_NAME = (183, 106)  # Cymc
SLIPS_AMOUNT = (456, 134)     # Xfje
SLIPS_ADD = (62, 163)         # XfAdd
FORM_FOLIO_OWNER = (560, 134) # 住客信息: JzhOwner, beside the folio number
FORM_ROOM = (140, 356)        # Fh
STAFF_ADD = (82, 537)         # 员工信息管理: CmdAdd
CARD_NAME = (486, 91)         # 员工信息 (the record card): YgXm
CARD_NUMBER = (304, 91)       # YgBh
CARD_WORK_NUMBER = (668, 91)  # YgGh
MENU_EXIT = (355, 472)        # 主菜单: exit_cmd, (5040 + 285, 6795 + 285) twips
LOGIN_NAME_Y = 22             # 用户登录: usercmb, the first row (across the middle)

# Milliseconds between the keys of a number typed at the keyboard's own pace
# (xdotool's default): its keys come while the client waits for the server.
KEYBOARD_MS = 12

# Every text typed that a plain keyboard has no key for.
TYPED_TEXTS = ("张三", "李四", "王五", "孙七", "护照", "收据001", "中餐", "客房部")

# Every function of the main menu that opens a window: (group key, the
# indexes of its buttons). The night audit comes last: it starts working as
# it opens and keeps input out meanwhile.
MENU_WINDOWS = (("alt+q", (0, 1, 2, 3)), ("alt+k", (0, 1, 2, 3, 4)), ("alt+s", (0, 1, 3, 4, 5)),
                ("alt+j", (0, 1, 2, 3, 4)), ("alt+y", (0, 1, 3, 4)), ("alt+w", (0, 1, 2)),
                ("alt+h", (0, 1, 2, 3, 4, 5)), ("alt+z", (0, 1, 2, 3, 4)), ("alt+x", (0, 1, 2, 4)),
                ("alt+s", (2,)))

# The titles of the messages a step that lost some input can lead to.
MESSAGE_TITLES = ("缺少必须输入的项目", "请正确操作", "请检查", "请确认")


def overlaps(a, b):
    """Whether two (x, y, width, height) rectangles share a pixel."""
    return a[0] < b[0] + b[2] and b[0] < a[0] + a[2] and a[1] < b[1] + b[3] and b[1] < a[1] + a[3]


# The day's parts, each a desktop run of its own (--part): the whole day
# runs them one after another on one desktop.
PARTS = ("reminder", "check-out", "records", "typing", "exit", "exit-save", "lost-login", "slips", "menu", "card-number",
         "day")

# The open folios the typing part finds: the older typed over the newer,
# which the fee window shows as it opens. Each pays for itself.
TYPING_FOLIOS = (("080000", "赵六", "201"), ("090000", "钱七", "202"))
# How long the server stays stopped while the folio typed loads.
SERVER_STOPPED_S = 3.5
# The open folio the exit part finds: (time of the number, who pays, room).
EXIT_FOLIO = ("080000", "赵六", "201")


# The login shown while a reconnection brings up 数据通讯 (a part of its own),
# and typed into while it waits for its user list over that reconnection.
PARTS = PARTS + ("login-comm", "login-wait")
# A window its program painted shows its text and frames in many colours;
# one never painted shows the one colour of what lay under it.
MIN_PAINTED_COLOURS = 8


class CuttingRelay:
    """A relay on a loopback port of its own to the server's port: the first
    connection is cut as the client's first request arrives, so the client
    connects again; every later one is handed on both ways. With
    hold_second, what the server sends on the second connection is held
    back until release(), as a slow server's answer (`holding` is set once
    an answer waits); `requests` collects the client's bytes on it."""

    def __init__(self, server_port, hold_second=False):
        import socket
        import threading
        self._threading = threading
        self.server_port = server_port
        self.connections = 0
        self.hold_second = hold_second
        self.holding = threading.Event()
        self.released = threading.Event()
        self.requests = b""
        self.listener = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        self.listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
        self.listener.bind(("127.0.0.1", 0))
        self.listener.listen(8)
        self.port = self.listener.getsockname()[1]
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        import socket
        while True:
            try:
                client, _ = self.listener.accept()
            except OSError:
                return
            self.connections += 1
            if self.connections == 1:
                self._threading.Thread(target=self._cut, args=(client,), daemon=True).start()
                continue
            try:
                server = socket.create_connection(("127.0.0.1", self.server_port), timeout=10)
                server.settimeout(None)
            except OSError:
                client.close()
                continue
            second = self.connections == 2
            self._threading.Thread(target=self._pump, args=(client, server, second), daemon=True).start()
            self._threading.Thread(target=self._pump, args=(server, client, False, second and self.hold_second),
                                   daemon=True).start()

    @staticmethod
    def _cut(client):
        try:
            client.recv(4096)
        except OSError:
            pass
        client.close()

    def release(self):
        self.released.set()

    def _pump(self, source, target, recorded=False, held=False):
        import socket
        try:
            while True:
                data = source.recv(65536)
                if not data:
                    break
                if recorded:
                    self.requests += data
                if held and not self.released.is_set():
                    self.holding.set()
                    self.released.wait()
                target.sendall(data)
        except OSError:
            pass
        for s in (source, target):
            try:
                s.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass

    def close(self):
        self.listener.close()


def menu_share(share):
    """The menu's functions of a share "K/N": the K-th of N runs of them in
    their order (the night audit, last, in the last share)."""
    functions = [(group, index) for group, indexes in MENU_WINDOWS for index in indexes]
    k, n = (int(x) for x in share.split("/"))
    if not 1 <= k <= n:
        raise DesktopError("no share %s of the menu" % share)
    size = -(-len(functions) // n)
    return functions[(k - 1) * size:k * size]


# The check-in desk's ✔ pressed with the registration form still open: two
# rooms, each guest typed into the form (a part of its own).
PARTS = PARTS + ("checkin-form",)
FORM_NEXT_ROOM = (764, 510)     # 住客信息: NextR
CHECKIN_FORM_GUESTS = (("101", "王五", "E20000001"), ("201", "孙七", "E20000002"))


def type_guest(form, name, passport):
    """Types a guest into the registration form as a clerk does: into the
    name; Enter goes on to the document number, and Enter after a number that
    is no resident number to its kind (护照)."""
    form.fill(*FORM_NAME, name)
    form.key("Return")
    form.type(passport)
    form.key("Return")
    form.type("护照")
    form.key("Tab")


class Day:
    def __init__(self, desktop, build, source, work, part="day", share="1/1"):
        self.part = part
        self.menu_functions = menu_share(share)
        self.menu_only = part == "menu"
        self.desktop = desktop
        self.build = build
        self.source = source
        self.work = work
        self.home = os.path.join(work, "TavoHotel")
        self.server_dir = os.path.join(self.home, "server")
        self.store = xdesk.Store(self.server_dir)
        self.port = xdesk.free_tcp_port()
        self.placed = {}  # the menu windows' titles: how they lie by the menu
        self.moved = set()  # titles of windows the day moved: they come back there
        self.server = None  # the server's process

    # -- set-up, as make run does it ---------------------------------------------

    def prepare(self):
        os.makedirs(os.path.join(self.home, "server"), exist_ok=True)
        os.makedirs(os.path.join(self.home, "client"), exist_ok=True)
        # A port of its own, written before the first start: make-demo keeps it
        # and points the client's Hotel.Cfg at it.
        # The typing part reads from the server's trace what the client asked.
        trace = "<启动纪录>1</启动纪录>\n" if self.part in ("typing", "day") else ""
        if self.part == "slips":
            trace = "<启动纪录>1</启动纪录>\n"
        xdesk.write_gbk(os.path.join(self.server_dir, "TAVO.CFG"),
                        "<自动运行>1</自动运行>\n<端口>%d</端口>\n%s" % (self.port, trace))
        subprocess.run([os.path.join(self.source, "scripts", "make-demo.sh"), self.home, self.build],
                       check=True, cwd=self.source, capture_output=True, timeout=120)
        cfg = open(os.path.join(self.home, "client", "Hotel.Cfg"), "rb").read().decode("gbk")
        if tag(cfg, "端口地址") != str(self.port):
            raise DesktopError("Hotel.Cfg names port %s, not %d" % (tag(cfg, "端口地址"), self.port))
        # The front office's department with one employee and her card.
        note = "<库说明>\n<创建人>USER</创建人>\n</库说明>\n"
        employee = ("<0001>\n<编号>0001</编号>\n<姓名>王芳</姓名>\n<所在部门>前厅部</所在部门>\n"
                    "<职务>服务员</职务>\n<识别卡号>%s</识别卡号>\n</0001>\n" % CARD)
        for name in (STAFF_SUMMARY, STAFF_DETAIL):
            xdesk.write_gbk(os.path.join(self.server_dir, *name.split("\\")),
                            note + "<前厅部>\n" + employee + "</前厅部>\n")
        # A vacant 202 beside the demo's rooms, for the third walk-in.
        rooms = self.store.path(ROOM_DB)
        text = self.store.database(ROOM_DB)
        if not rooms or "<%s>" % ROOM_ITEM not in text:
            raise DesktopError("the demo folder holds no rooms: %r" % rooms)
        room = ("<202>\r\n<房间号>202</房间号>\r\n<楼层号>2</楼层号>\r\n<床位数>2</床位数>\r\n"
                "<客房类型>套房</客房类型>\r\n</202>\r\n")
        xdesk.write_gbk(rooms, text.replace("</%s>" % ROOM_ITEM, room + "</%s>" % ROOM_ITEM, 1))
        # A timed reminder due since midnight: it comes up at the first tick
        # after the log-in, and every 15 s while it stays due.
        if self.part in ("reminder", "day"):
            self.write_timed_task("定时")
        elif self.menu_only:
            # An open folio, as a day leaves one, for the windows that list them.
            self.write_open_folios((("080000", "USER", "201"),))
        if self.part in ("typing", "day"):
            self.write_open_folios(TYPING_FOLIOS)
        if self.part in ("exit", "exit-save", "lost-login"):
            self.write_open_folios((EXIT_FOLIO,))
        if self.part == "slips":
            self.write_open_folios(TYPING_FOLIOS)

    def write_open_folios(self, folios):
        """The folio register holding these open folios of today: (time of
        the number, the guest who pays, the room)."""
        records = ""
        for at, name, room in folios:
            guest = "<客人姓名>%s</客人姓名>\n<付费客人>1</付费客人>\n<证件号码>E%s</证件号码>" % (name, room)
            folio = time.strftime("%y%m%d") + at
            records += ("<%s>\n<%s>\n<床位01>\n%s\n</床位01>\n</%s>\n<基本信息>\n%s\n</基本信息>\n</%s>\n"
                        % (folio, room, guest, room, guest, folio))
        xdesk.write_gbk(os.path.join(self.server_dir, "kzxx", "Jzh.Rvl"),
                        "<库说明>\n<创建人>USER</创建人>\n</库说明>\n<%s>\n%s</%s>\n" % (FOLIO_ITEM, records, FOLIO_ITEM))

    def write_timed_task(self, state):
        """The one timed task, in the state given; replaced whole, as the
        server replaces its files, so the server never reads half of it."""
        today = time.strftime("%Y-%m-%d")
        key = time.strftime("%y%m%d") + "000000"
        task = ("<%s>\n<任务种类>单次</任务种类>\n<任务状态>%s</任务状态>\n<目标日期>%s</目标日期>\n"
                "<目标时间>00:00:00</目标时间>\n<任务内容>晨会</任务内容>\n<设定日期>%s</设定日期>\n"
                "<经办单位>前厅部</经办单位>\n<经手人>USER</经手人>\n</%s>\n" % (key, state, today, today, key))
        path = os.path.join(self.server_dir, *TIMED_TASKS.split("\\"))
        os.makedirs(os.path.dirname(path), exist_ok=True)
        xdesk.write_gbk(path + ".new", "<库说明>\n<创建人>USER</创建人>\n</库说明>\n<定时任务信息>\n" + task
                        + "</定时任务信息>\n")
        os.replace(path + ".new", path)

    def start_programs(self):
        # Every character the day types, on a key of its own.
        self.desktop.map_characters("".join(TYPED_TEXTS))
        env = self.program_env()
        self.start_server(env, "the server to listen on port %d" % self.port)
        self.desktop.start_process("client", [os.path.join(self.build, "client", "Hostra"),
                                              os.path.join(self.home, "client", "Hotel.Cfg")], env=env)

    def program_env(self):
        """The environment both programs run in: a home of their own."""
        user_home = os.path.join(self.work, "user")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(user_home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        return self.desktop.env(QT_QPA_PLATFORM="xcb", HOME=user_home, XDG_RUNTIME_DIR=runtime,
                                XDG_CONFIG_HOME=os.path.join(user_home, ".config"),
                                XDG_DATA_HOME=os.path.join(user_home, ".local", "share"))

    def start_server(self, env, waiting_for):
        server = self.desktop.start_process("server", [os.path.join(self.build, "server", "TAVOsvr")],
                                            cwd=self.server_dir, env=env)
        self.server = server
        wait_until(lambda: xdesk.port_listens(self.port) or server.poll() is not None, 60, waiting_for)
        if server.poll() is not None:
            raise DesktopError("the server ended:\n" + self.desktop.log_tail("server"))

    # -- what the server holds -----------------------------------------------------

    def room(self, number):
        return self.store.record(ROOM_DB, ROOM_ITEM, number)

    def guest(self, room):
        """The first guest of the room's stay record."""
        return tag(self.store.item("kfxx\\%s.rvl" % room, "客人入住信息"), "客人01")

    def open_folios(self):
        return list(self.store.records(FOLIO_REGISTER, FOLIO_ITEM))

    def folio_entries(self, folio, item):
        return list(self.store.records(self.folio_database(folio), item).values())

    @staticmethod
    def folio_database(folio):
        return "kzxx\\%s\\%s\\%s\\%s.rvl" % (folio[0:2], folio[2:4], folio[4:6], folio)

    def folio_loads(self, folio):
        """How often the client has loaded the folio's account: its catering
        charges are read once a load (the server's trace, CR LF shown escaped)."""
        read = "<库文件名>%s</库文件名>\\r\\n<项目名></项目名>\\r\\n<记录>餐饮娱乐费用</记录>" % self.folio_database(folio)
        count = 0
        for path in glob.glob(os.path.join(self.server_dir, "LOG.REC", "*", "*.log")):
            with open(path, "rb") as f:
                count += f.read().decode("gbk", "replace").count("接收到的信息：<命令>读取记录</命令>\\r\\n" + read)
        return count

    # -- windows ---------------------------------------------------------------------

    def check_geometry(self, window, size=None):
        """The window lies on the screen with its frame, title bar included,
        and the three ways of reading its place agree: xdotool reports the
        client's origin plus its offset in the frame, which is the frame's
        left and top extent."""
        def read():
            return window.client_rect(), window.frame_extents(), window.geometry()

        def agree(readings):
            (x, y, w, h), (left, _, top, _), (gx, gy, gw, gh) = readings
            return (gw, gh) == (w, h) and (gx, gy) == (x + left, y + top)

        # A window just mapped may still be framed or placed by the window
        # manager while the three are read one after another: they are read
        # again until they agree, for a few seconds at most.
        readings = read()
        deadline = time.monotonic() + 5
        while not agree(readings) and time.monotonic() < deadline:
            time.sleep(0.1)
            readings = read()
        # A window the window manager framed only after the client placed it
        # is moved in by the client once it knows the frame: it comes to rest
        # within a few seconds.
        while not self.on_screen(readings) and time.monotonic() < deadline + 3:
            time.sleep(0.2)
            readings = read()
        (x, y, w, h), (left, right, top, bottom), (gx, gy, gw, gh) = readings
        if not agree(readings):
            raise DesktopError("%r: xdotool says %s, xwininfo %s with frame %s"
                               % (window.title, (gx, gy, gw, gh), (x, y, w, h), (left, right, top, bottom)))
        if min(left, right, bottom) < 0 or top <= 0:
            raise DesktopError("%r has no frame with a title bar: %s" % (window.title, (left, right, top, bottom)))
        if x - left < 0 or y - top < 0 or x + w + right > self.desktop.width or y + h + bottom > self.desktop.height:
            raise DesktopError("%r lies off the screen with its frame: %s, frame %s"
                               % (window.title, (x, y, w, h), (left, right, top, bottom)))
        if size and (w, h) != size:
            raise DesktopError("%r is %s, not %s" % (window.title, (w, h), size))

    def on_screen(self, readings):
        """Whether the window read lies on the screen with its frame."""
        (x, y, w, h), (left, right, top, bottom), _ = readings
        return x - left >= 0 and y - top >= 0 and x + w + right <= self.desktop.width \
            and y + h + bottom <= self.desktop.height

    def menu(self):
        return self.desktop.wait_window("^Hostra 宾馆管理系统")

    def open_function(self, group_key, index, title):
        menu = self.menu()
        menu.key(group_key)
        menu.click(MENU_FUNCTION_X, menu_function_y(index))
        return self.desktop.wait_window(title, 60)

    def answer(self, title, key="Return"):
        """Closes the message box of that title with the key."""
        box = self.desktop.wait_window(title, 60)
        box.key(key)
        self.desktop.wait_gone(box)

    def close_messages(self):
        """Closes the message boxes a dropped key or click may have led to,
        before a step is done again."""
        for box in self.desktop.windows():
            if box.title in MESSAGE_TITLES:
                box.key("Return")
                self.desktop.wait_gone(box)

    # -- the day ---------------------------------------------------------------------

    def log_in(self):
        login = self.desktop.wait_window("^用户登录$", 60)
        self.check_geometry(login)
        # The name box fetches the operators as it takes the focus: the name
        # is typed until the box holds it, as a clerk types it again.
        for _attempt in range(5):
            login.key("ctrl+a")
            login.type("USER")
            login.key("ctrl+a", "ctrl+c")
            if self.desktop.clipboard_text() == "USER":
                break
            settle()
        else:
            raise xdesk.DesktopError("the login's name box never held the name typed")
        login.key("Return")
        login.key("Return")
        menu = self.desktop.wait_window("^Hostra 宾馆管理系统", 60)
        # The menu is laid out in twips: 6405 x 8085 at 96 dpi.
        self.check_geometry(menu, (427, 539))

    def walk_in(self, room, name, passport):
        """Checks the guest into the first vacant room through the desk, which
        must be the room given; returns the stay's guest block."""
        desk = self.open_function("alt+q", 0, "^客人入住登记$")
        self.check_geometry(desk, (820, 600))
        # A double click on the room number chooses the room, and the
        # registration opens on it.
        form_opened = time.time()
        desk.click(*DESK_VACANT_ROW1, double=True)
        settle()
        desk.click(*DESK_REGISTER)
        form = self.desktop.wait_window("^住客信息$", 60)
        self.check_geometry(form)
        settle()  # the form fills its lists as it opens
        type_guest(form, name, passport)
        # The desk's own price kind (the next after 房价 in the list) lets the
        # clerk agree a price.
        form.click(*FORM_PRICE_KIND)
        settle(0.3)
        form.key("Down")
        settle(0.3)
        form.fill(*FORM_PRICE, "150")
        form.key("Tab")
        settle(0.3)
        form.click(*FORM_DONE)
        self.desktop.wait_gone(form)
        desk.click(*DESK_COMMIT)
        block = wait_until(lambda: tag(self.guest(room), "客人姓名") == name and self.guest(room), 60,
                           "%s stored in %s" % (name, room))
        arrival = {time.strftime("%H:%M", time.localtime(form_opened)), time.strftime("%H:%M")}
        # The stay is written before the room's record: the count may follow.
        try:
            wait_until(lambda: tag(self.room(room), "住客数") == "1", 30, "room %s to count its guest" % room)
        except DesktopError:
            raise DesktopError("room %s counts %r guests" % (room, tag(self.room(room), "住客数")))
        for field, expected in (("证件种类", "护照"), ("证件号码", passport), ("房价种类", "前台议价"),
                                ("确认房价", "150.00"), ("付费客人", "1")):
            if tag(block, field) != expected:
                raise DesktopError("%s's %s is %r, not %r" % (name, field, tag(block, field), expected))
        if tag(block, "入住时间") not in arrival:
            raise DesktopError("%s arrived at %r, registered at %s" % (name, tag(block, "入住时间"), sorted(arrival)))
        folio = tag(block, "结账号")
        wait_until(lambda: folio in self.open_folios(), 30, "folio %s in the register" % folio)
        return block

    def check_in_with_the_form_open(self):
        """Two rooms chosen at the check-in desk, the guest of each typed into
        the registration form (the second room reached by the form's
        next-room button), and the desk's ✔ clicked while the form still
        shows the second guest whole: both rooms are checked in (their stays,
        their guest counts, the folio register naming both) and no box says
        the guest was not typed."""
        desk = self.open_function("alt+q", 0, "^客人入住登记$")
        self.check_geometry(desk, (820, 600))
        # A double click on the first vacant row chooses it: 101, then 201.
        for _room in CHECKIN_FORM_GUESTS:
            desk.click(*DESK_VACANT_ROW1, double=True)
            settle()
        desk.click(*DESK_REGISTER)
        form = self.desktop.wait_window("^住客信息$", 60)
        self.check_geometry(form)
        settle()  # the form fills its lists as it opens
        for n, (room, name, passport) in enumerate(CHECKIN_FORM_GUESTS):
            if n:
                form.click(*FORM_NEXT_ROOM)
                settle()
            if form.copied_text(*FORM_ROOM) != room:
                raise DesktopError("the form shows room %r, not %s" % (form.copied_text(*FORM_ROOM), room))
            type_guest(form, name, passport)
            settle(0.3)
        desk.click(*DESK_COMMIT)

        def outcome():
            if self.desktop.find_window("^请确认$"):
                return "told"
            stored = all(tag(self.guest(room), "客人姓名") == name for room, name, _ in CHECKIN_FORM_GUESTS)
            return stored and "stored"
        if wait_until(outcome, 60, "both guests stored") == "told":
            raise DesktopError("✔ with the form showing %s whole told %r" % (CHECKIN_FORM_GUESTS[-1][1], "请确认"))
        if not form.exists():
            raise DesktopError("the form closed: ✔ was not pressed with it open")
        for room, _name, _passport in CHECKIN_FORM_GUESTS:
            wait_until(lambda: tag(self.room(room), "住客数") == "1", 30, "room %s to count its guest" % room)
        folio = tag(self.guest(CHECKIN_FORM_GUESTS[0][0]), "结账号")
        if tag(self.guest(CHECKIN_FORM_GUESTS[1][0]), "结账号") != folio:
            raise DesktopError("the second room is not on the first room's folio %s" % folio)
        register = wait_until(lambda: self.store.record(FOLIO_REGISTER, FOLIO_ITEM, folio), 30,
                              "folio %s in the register" % folio)
        for room, name, _passport in CHECKIN_FORM_GUESTS:
            if name not in tag(register, room):
                raise DesktopError("folio %s names no %s in %s: %r" % (folio, name, room, register))
        settle()
        if self.desktop.find_window("^请确认$"):
            raise DesktopError("a box %r came after the check-in" % "请确认")

    def folio_shown(self, window, folio_at, guest_at, folio, name):
        """Waits until the window's folio field holds the folio and its guest
        field the guest's name, as the clerk reads them off the window."""
        settle()

        def shown():
            return window.copied_text(*folio_at) == folio and window.copied_text(*guest_at) == name
        wait_until(shown, 30, "folio %s of %s in %r" % (folio, name, window.title), interval=1.0)

    def deposit_and_charge(self, folio, name):
        # The desk hands over to the fee window, loaded with the new folio.
        fee = self.desktop.wait_window("^账号账务详细信息清单", 60)
        self.check_geometry(fee)
        # The folio's number and Enter typed at the keyboard's own pace: the
        # folio loads as its last digit comes (an Enter come during that load
        # is dropped), and the entries below go on it.
        fee.click(*FEE_FOLIO)
        fee.key("ctrl+a")
        fee.type(folio + "\n", delay_ms=KEYBOARD_MS)
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, name)

        def post_deposit():
            fee.fill(*FEE_AMOUNT, "500")
            fee.fill(*FEE_REMARK, "收据001")
            fee.click(*FEE_ADD)
        deposit = retry(post_deposit, lambda: self.folio_entries(folio, "信用押金信息"), "the deposit stored",
                        before_retry=self.close_messages)
        if len(deposit) != 1 or tag(deposit[0], "信用保证种类") != "现金押金" or tag(deposit[0], "实收金额") != "500.00":
            raise DesktopError("the deposits stored are %r" % deposit)
        settle()  # the window reloads its lists after a posting

        def post_charge():
            fee.click(*FEE_CATERING_TAB)
            fee.fill(*FEE_CHARGE_NAME, "中餐")
            fee.fill(*FEE_CHARGE_AMOUNT, "88")
            fee.click(*FEE_ADD)
        charge = retry(post_charge, lambda: self.folio_entries(folio, "餐饮娱乐费用"), "the charge stored",
                       before_retry=self.close_messages)
        if len(charge) != 1 or tag(charge[0], "金额") != "88.00" or tag(charge[0], "客人") != name:
            raise DesktopError("the charges stored are %r" % charge)
        settle()

    def check_out(self, name, folio, room):
        checkout = self.open_function("alt+s", 3, "^客人结账退房$")
        self.check_geometry(checkout)
        # The folio box has the focus: the folio's number and Enter typed at
        # the keyboard's own pace load that folio; so do the guest's name and
        # Enter.
        checkout.type(folio + "\n", delay_ms=KEYBOARD_MS)
        self.folio_shown(checkout, CHECKOUT_FOLIO, CHECKOUT_GUEST, folio, name)
        checkout.fill(*CHECKOUT_FOLIO, name)
        checkout.key("Return")
        self.folio_shown(checkout, CHECKOUT_FOLIO, CHECKOUT_GUEST, folio, name)

        def confirm():
            checkout.click(*CHECKOUT_COMPUTE)
            settle()
            checkout.click(*CHECKOUT_CONFIRM)
        payment = retry(confirm, lambda: self.desktop.find_window("^%s 结账退房$" % folio), "the payment dialog",
                        before_retry=self.close_messages)
        # A refund of 500 - 88 - 150: the discount has the focus, nothing is
        # received, and the confirm button follows the remarks and the
        # group fields.
        payment.key("Tab", "Tab")
        payment.type("0")
        payment.key("Tab", "Tab", "Tab", "Tab", "Tab", "space")
        self.answer("^处理完成$")
        wait_until(lambda: folio not in self.open_folios(), 60, "folio %s closed" % folio)
        wait_until(lambda: tag(self.room(room), "房态") == "脏房", 60, "room %s dirty" % room)
        if self.guest(room):
            raise DesktopError("room %s still holds %r" % (room, self.guest(room)))
        settled = self.folio_entries(folio, "信用押金信息")
        if not any(tag(e, "信用保证种类") == "结账实收" for e in settled):
            raise DesktopError("no settlement entry on folio %s: %r" % (folio, settled))
        settle()

    def kept_folio_owner(self, room, name, owner, owner_room):
        """Begins a walk-in into the room while the form still holds the last
        guest's folio, not paid by the new guest: beside the number the form
        tells whose folio it is. The registration is given up again."""
        desk = self.open_function("alt+q", 0, "^客人入住登记$")
        desk.click(*DESK_VACANT_ROW1, double=True)
        settle()
        desk.click(*DESK_REGISTER)
        form = self.desktop.wait_window("^住客信息$", 60)
        settle()
        form.fill(*FORM_NAME, name)
        shown_room = form.copied_text(*FORM_ROOM)
        if shown_room != room:
            raise DesktopError("the registration shows room %r, not %s" % (shown_room, room))
        told = form.copied_text(*FORM_FOLIO_OWNER)
        expected = "付费客人：%s  房间：%s" % (owner, owner_room)
        if told != expected:
            raise DesktopError("beside the kept folio the form says %r, not %r" % (told, expected))
        # Given up: with its first guest incomplete the form drops it all.
        form.click(*FORM_DONE)
        self.desktop.wait_gone(form)
        desk.key("alt+F4")
        self.desktop.wait_gone(desk)
        if self.guest(room):
            raise DesktopError("room %s holds %r" % (room, self.guest(room)))

    def card_back_on_esc(self, name):
        """A new employee begun on the record card, the card closed, and Esc
        on its save question: the card stays with what was typed. No then
        throws the entry away."""
        staff = self.open_function("alt+h", 5, "^员工信息管理$")
        settle()
        staff.click(*STAFF_ADD)
        self.answer("^请选择输入方式$", "n")  # the card, not the table
        card = self.desktop.wait_window("^员工信息$", 60)
        settle()
        card.fill(*CARD_NAME, name)
        card.key("alt+F4")
        self.answer("^确认$", "Escape")
        settle()
        if not card.exists():
            raise DesktopError("Esc on the save question closed the card")
        typed = card.copied_text(*CARD_NAME)
        if typed != name:
            raise DesktopError("the card holds %r after Esc, not %r" % (typed, name))
        card.key("alt+F4")
        self.answer("^确认$", "n")
        self.desktop.wait_gone(card)
        staff.key("alt+F4")
        self.desktop.wait_gone(staff)
        if "<%s>" % name in self.store.database(STAFF_DETAIL):
            raise DesktopError("the entry declined was stored")

    def staff_record(self, number):
        """The employee's record in the staff detail database, whatever his
        department ("" while none holds him)."""
        text = self.store.database(STAFF_DETAIL)
        for department in xdesk._element_names(text):
            found = self.store.record(STAFF_DETAIL, department, number)
            if found:
                return found
        return ""

    def card_number_typed_over(self):
        """A new employee on the record card: the number box entered by a
        click proposes the next number, and the 工号 takes a copy of it; the
        clerk's own number typed right after the click replaces the
        proposal, and the copy in 工号 follows it. Saved without a 工号 of
        his own, the employee is stored with his number as 工号. On the next
        card the clerk's own 工号, typed after a click into its box, stays
        his when he types another number. That entry is thrown away."""
        staff = self.open_function("alt+h", 5, "^员工信息管理$")
        settle()
        staff.click(*STAFF_ADD)
        self.answer("^请选择输入方式$", "n")  # the card, not the table
        card = self.desktop.wait_window("^员工信息$", 60)
        settle()
        card.click(*CARD_NUMBER)
        settle()  # the proposal comes once the box has the focus
        card.type("0099", delay_ms=KEYBOARD_MS)
        settle(0.5)
        number = card.copied_text(*CARD_NUMBER)
        if number != "0099":
            raise DesktopError("the number box holds %r after 0099 was typed over the proposal" % number)
        work_number = card.copied_text(*CARD_WORK_NUMBER)
        if work_number != "0099":
            raise DesktopError("the 工号 holds %r after 0099 was typed into the number box" % work_number)
        # The name, then by Tab past the 工号 and the post to the department,
        # the first of its list.
        card.click(*CARD_NAME)
        card.type("孙七")
        card.key("Tab", "Tab", "Tab", "Down")
        settle(0.5)
        card.key("alt+F4")
        self.answer("^确认$", "y")
        wait_until(lambda: self.staff_record("0099"), 60, "employee 0099 stored")
        stored = self.staff_record("0099")
        if tag(stored, "编号") != "0099" or tag(stored, "工号") != "0099" or tag(stored, "姓名") != "孙七":
            raise DesktopError("employee 0099 is stored as %r" % stored)
        self.desktop.wait_gone(card)
        settle()

        # The next card: the clerk's own 工号, then another number.
        staff.click(*STAFF_ADD)
        card = self.desktop.wait_window("^员工信息$", 60)
        settle()
        card.click(*CARD_NUMBER)
        settle()
        proposed = card.copied_text(*CARD_WORK_NUMBER)
        if not proposed or not proposed.isdigit():
            raise DesktopError("no number was proposed: the 工号 holds %r" % proposed)
        # Into the 工号 by a click: the copy there is typed over too.
        card.click(*CARD_NAME)
        card.click(*CARD_WORK_NUMBER)
        card.type("8800123", delay_ms=KEYBOARD_MS)
        settle(0.5)
        card.click(*CARD_NUMBER)
        card.type("0123", delay_ms=KEYBOARD_MS)
        settle(0.5)
        number = card.copied_text(*CARD_NUMBER)
        work_number = card.copied_text(*CARD_WORK_NUMBER)
        if (number, work_number) != ("0123", "8800123"):
            raise DesktopError("the number and 工号 hold %r and %r, typed 0123 and 8800123" % (number, work_number))
        card.key("alt+F4")
        self.answer("^确认$", "n")
        self.desktop.wait_gone(card)
        staff.key("alt+F4")
        self.desktop.wait_gone(staff)
        if self.staff_record("0123"):
            raise DesktopError("the entry thrown away was stored")

    def typing_during_a_wait(self):
        """The fee window opens showing the newest open folio, selected: the
        clerk types the other folio's number over it at the keyboard's own
        pace. Its last digit loads that folio while the server is stopped,
        and two more keys typed then wait for the load and follow it in the
        box; the folio is loaded once. Enter and a charge added with 增加:
        the charge is stored on the folio typed."""
        (older, guest, _), (newer, _, _) = [(time.strftime("%y%m%d") + at, name, room)
                                            for at, name, room in TYPING_FOLIOS]
        fee = self.open_function("alt+s", 1, "^账号账务详细信息清单")
        self.check_geometry(fee)
        wait_until(lambda: self.folio_loads(newer) >= 1, 30, "folio %s loaded as the window opens" % newer)
        settle()
        loads = self.folio_loads(older)
        fee.type(older[:-1], delay_ms=KEYBOARD_MS)
        settle(0.5)
        os.kill(self.server.pid, signal.SIGSTOP)
        try:
            fee.type(older[-1] + "55", delay_ms=KEYBOARD_MS)
            time.sleep(SERVER_STOPPED_S)
        finally:
            os.kill(self.server.pid, signal.SIGCONT)
        wait_until(lambda: self.folio_loads(older) > loads, 30, "folio %s loaded" % older)
        settle()
        typed = fee.copied_text(*FEE_FOLIO)
        if typed != older + "55":
            raise DesktopError("the folio box holds %r after the wait, typed %r" % (typed, older + "55"))
        if self.folio_loads(older) != loads + 1:
            raise DesktopError("folio %s loaded %d times" % (older, self.folio_loads(older) - loads))
        # The two keys taken back, Enter finds the folio typed.
        fee.key("End", "BackSpace", "BackSpace", "Return")
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, older, guest)

        def post_charge():
            fee.click(*FEE_CATERING_TAB)
            fee.fill(*FEE_CHARGE_NAME, "中餐")
            fee.fill(*FEE_CHARGE_AMOUNT, "66")
            fee.click(*FEE_ADD)
        charge = retry(post_charge, lambda: self.folio_entries(older, "餐饮娱乐费用"), "the charge stored",
                       before_retry=self.close_messages)
        if len(charge) != 1 or tag(charge[0], "金额") != "66.00" or tag(charge[0], "客人") != guest:
            raise DesktopError("the charges stored on %s are %r" % (older, charge))
        if self.folio_entries(newer, "餐饮娱乐费用"):
            raise DesktopError("a charge went on folio %s, shown before the number was typed" % newer)
        self.second_equal_charge(fee, older)
        fee.key("alt+F4")
        self.desktop.wait_gone(fee)

    def second_equal_charge(self, fee, folio):
        """The charge's name stays in its box after the posting: the clerk
        clicks into it and types the same name again, then the amount, and
        adds it. The second charge is stored as typed, "中餐", never
        appended to the name kept."""
        settle()  # the window shows the posting
        fee.click(*FEE_CHARGE_NAME)
        fee.type("中餐")
        fee.click(*FEE_CHARGE_AMOUNT)
        fee.type("66")
        fee.click(*FEE_ADD)
        wait_until(lambda: len(self.folio_entries(folio, "餐饮娱乐费用")) >= 2, 30, "the second charge stored")
        charges = self.folio_entries(folio, "餐饮娱乐费用")
        names = [tag(c, "费用名称") for c in charges]
        if names != ["中餐", "中餐"] or any(tag(c, "金额") != "66.00" for c in charges):
            raise DesktopError("the charges stored on %s are %r" % (folio, charges))

    def log_lines(self, content):
        """Today's operation-log records of that content."""
        database = "BglogRec\\%s\\%s.rvl" % (time.strftime("%y\\%m"), time.strftime("%y%m%d"))
        return [r for r in self.store.records(database, "操作记录信息").values() if tag(r, "操作内容") == content]

    def slip_closed_during_its_save(self):
        """In 签单记账 the clerk types one open folio's number and then the
        other's: the second is typed over the first, which the box shows
        selected once loaded, and loads. A slip added with 增加 while the
        server is stopped, the window closed by its title bar meanwhile: the
        window stays until the server goes on, the slip and its log line are
        stored on the second folio, and then the window closes."""
        (first, _, _), (second, guest, _) = [(time.strftime("%y%m%d") + at, name, room)
                                             for at, name, room in TYPING_FOLIOS]
        slips = self.open_function("alt+w", 0, "^客人记账号综合消费服务签单记账$")
        self.check_geometry(slips)
        settle()
        slips.click(*SLIPS_FOLIO)
        slips.type(first, delay_ms=KEYBOARD_MS)
        wait_until(lambda: self.folio_loads(first) >= 1, 30, "folio %s loaded" % first)
        settle()
        loads = self.folio_loads(second)
        slips.type(second, delay_ms=KEYBOARD_MS)
        wait_until(lambda: self.folio_loads(second) > loads, 30, "folio %s loaded" % second)
        settle()
        typed = slips.copied_text(*SLIPS_FOLIO)
        if typed != second:
            raise DesktopError("the folio box holds %r, typed %r after %r" % (typed, second, first))
        slips.fill(*SLIPS_CHARGE_NAME, "中餐")
        slips.fill(*SLIPS_AMOUNT, "45")
        logged = len(self.log_lines("签单记账增加操作"))
        before = {folio: len(self.folio_entries(folio, "餐饮娱乐费用")) for folio in (first, second)}
        os.kill(self.server.pid, signal.SIGSTOP)
        try:
            slips.click(*SLIPS_ADD)
            settle(0.5)
            xdesk.close_by_title_bar(slips)
            time.sleep(SERVER_STOPPED_S)
            if not slips.exists():
                raise DesktopError("签单记账 closed in the middle of its save")
        finally:
            os.kill(self.server.pid, signal.SIGCONT)
        wait_until(lambda: len(self.folio_entries(second, "餐饮娱乐费用")) > before[second], 30,
                   "the slip stored on %s" % second)
        slips_stored = self.folio_entries(second, "餐饮娱乐费用")[before[second]:]
        if len(slips_stored) != 1 or tag(slips_stored[0], "金额") != "45.00" or tag(slips_stored[0], "客人") != guest:
            raise DesktopError("the slips stored on %s are %r" % (second, slips_stored))
        if len(self.folio_entries(first, "餐饮娱乐费用")) != before[first]:
            raise DesktopError("a slip went on folio %s, typed over" % first)
        wait_until(lambda: len(self.log_lines("签单记账增加操作")) > logged, 30, "the slip's log line")
        self.desktop.wait_gone(slips)

    def add_department(self, name):
        departments = self.open_function("alt+h", 4, "^部门信息管理$")
        # The window grows from its centre as it opens: its controls lie where
        # the coordinates say once it keeps its size.
        wait_until(lambda: self.keeps_size(departments), 20, "the department window at its size")

        def add():
            departments.fill(*DEPT_NAME, name)
            # The caption does what the button beside it does.
            departments.click(*DEPT_ADD_CAPTION)
        retry(add, lambda: all("<%s>" % name in self.store.database(db) for db in (STAFF_SUMMARY, STAFF_DETAIL)),
              "department %s stored" % name, before_retry=self.close_messages)

    def clock_in_with_reminder_due(self):
        terminal = self.open_function("alt+h", 0, "^员工考勤登记$")
        self.check_geometry(terminal)
        # The reminder comes up at its next tick, over the terminal, and the
        # keyboard stays where the clerk types.
        reminder = self.desktop.wait_window(REMINDER_TITLE, 60)
        self.check_geometry(reminder)
        settle(2.0)
        if self.desktop.active_window_id() != terminal.id:
            raise DesktopError("the reminder took the keyboard from the terminal: %r is active"
                               % self.desktop.run("xdotool", "getactivewindow", "getwindowname", check=False).strip())
        self.check_clear_of_work(reminder, terminal)
        # The clerk's window lies over the reminder's place and is the one in
        # use, brought to the front: the reminder stays above it, whole.
        rx, ry, rw, rh = reminder.frame_rect()
        tx, ty, tw, th = terminal.frame_rect()
        # Centred on the reminder as far as the screen lets it (the reminder
        # may stand in a corner).
        terminal.move(max(0, min(rx + rw // 2 - tw // 2, self.desktop.width - tw)),
                      max(0, min(ry + rh // 2 - th // 2, self.desktop.height - th)))
        self.moved.add(terminal.title)
        self.desktop.xdotool("windowactivate", "--sync", terminal.id)
        settle()
        self.check_in_sight(reminder, terminal)
        # Typed where the keyboard is, without choosing a window first: the
        # input box has the focus, as a card reader needs it.
        self.desktop.xdotool("type", "--clearmodifiers", "--delay", "20", CARD)
        self.desktop.xdotool("key", "--clearmodifiers", "Return")

        def stored():
            for name in self.store.databases_under("Kqxx"):
                for record in self.store.records(name.replace("/", "\\"), "上班记录").values():
                    if tag(record, "编号") == "0001":
                        return record
            return None
        event = wait_until(stored, 60, "the clock event of card %s stored" % CARD)
        if tag(event, "姓名") != "王芳" or tag(event, "所在部门") != "前厅部":
            raise DesktopError("the clock event stored is %r" % event)
        if self.desktop.active_window_id() != terminal.id:
            raise DesktopError("the terminal lost the keyboard to the reminder")
        self.end_reminder()

    def end_reminder(self):
        """Completes the task behind the client's back and closes the reminder:
        the next tick still finds the task due in its list, shows the window
        once more and reloads the list, which then holds nothing due."""
        reminder = self.desktop.find_window(REMINDER_TITLE)
        terminal = self.desktop.find_window("^员工考勤登记$")
        reminder.key("alt+F4")
        self.desktop.wait_gone(reminder)
        terminal.activate()
        self.write_timed_task("完成")
        again = self.desktop.wait_window(REMINDER_TITLE, 30)
        settle(2.0)
        # Shown again without the terminal's keyboard, this time clear of
        # where the terminal now stands (over the reminder's last place).
        self.check_clear_of_work(again, terminal)
        again.key("alt+F4")
        self.desktop.wait_gone(again)

    def check_in_sight(self, window, in_use):
        """The window is shown above the window in use, which overlaps it and
        keeps the keyboard, and nothing covers any part of it."""
        if not window.exists():
            raise DesktopError("%r is not shown" % window.title)
        if self.desktop.active_window_id() != in_use.id:
            raise DesktopError("%r does not have the keyboard: %r has" % (in_use.title, self.desktop.run(
                "xdotool", "getactivewindow", "getwindowname", check=False).strip()))
        if not overlaps(window.frame_rect(), in_use.frame_rect()):
            raise DesktopError("%r and %r do not overlap: %s, %s" % (window.title, in_use.title, window.frame_rect(),
                                                                     in_use.frame_rect()))
        covering = self.desktop.covering(window)
        if covering:
            raise DesktopError("%r lies under %s" % (window.title, ", ".join(repr(w.title) for w in covering)))

    @staticmethod
    def keeps_size(window):
        """Whether the window's client area keeps its size for a moment."""
        before = window.client_rect()[2:]
        time.sleep(0.3)
        return window.client_rect()[2:] == before and before[0] > 100 and before[1] > 100

    def check_clear_of_work(self, window, in_use):
        """The window came up above the others without the keyboard of the
        window in use, and covers neither the main menu nor the window in
        use wherever the screen has room for its frame beside them."""
        if self.desktop.active_window_id() != in_use.id:
            raise DesktopError("%r does not have the keyboard: %r has" % (in_use.title, self.desktop.run(
                "xdotool", "getactivewindow", "getwindowname", check=False).strip()))
        covering = self.desktop.covering(window)
        if covering:
            raise DesktopError("%r lies under %s" % (window.title, ", ".join(repr(w.title) for w in covering)))
        rect = window.frame_rect()
        menu = self.menu()
        work = [(menu.title, menu.frame_rect()), (in_use.title, in_use.frame_rect())]
        if not self.room_clear_of([r for _, r in work], rect[2], rect[3]):
            print("%r at %s: no room on the screen clear of %s" % (window.title, rect, work))
            return
        print("%r at %s, clear of %s" % (window.title, rect, work))
        for title, other in work:
            if overlaps(rect, other):
                raise DesktopError("%r covers %r although the screen has room beside them: %s, %s"
                                   % (window.title, title, rect, other))

    def room_clear_of(self, rects, width, height):
        """Whether a frame of that size fits on the screen clear of the
        rectangles (tried at every edge and every 8 pixels)."""
        xs = set(range(0, self.desktop.width - width + 1, 8)) | {self.desktop.width - width}
        ys = set(range(0, self.desktop.height - height + 1, 8)) | {self.desktop.height - height}
        for rx, ry, rw, rh in rects:
            xs |= {rx + rw, rx - width}
            ys |= {ry + rh, ry - height}
        for x in xs:
            for y in ys:
                if 0 <= x <= self.desktop.width - width and 0 <= y <= self.desktop.height - height \
                        and not any(overlaps((x, y, width, height), r) for r in rects):
                    return True
        return False

    def windows_except(self, known):
        """The visible named windows whose ids are not among those known (the
        titles are asked only of the others)."""
        found = []
        for wid in self.desktop.window_ids():
            if wid not in known:
                title = self.desktop.run("xdotool", "getwindowname", wid, check=False).rstrip("\n")
                if title:
                    found.append(xdesk.Window(self.desktop, wid, title))
        return found

    def every_menu_window(self):
        """Opens every window of the main menu and checks each window that
        comes up (message boxes too) lies on the screen with its frame; then
        closes them again, newest first, and finds the menu where it was."""
        menu = self.menu()
        menu_place = menu.client_rect()
        checked = 0
        for group, indexes in [(g, [i]) for g, i in self.menu_functions]:
            for index in indexes:
                before = set(self.desktop.window_ids())

                def press():
                    menu.key(group)
                    menu.click(MENU_FUNCTION_X, menu_function_y(index))

                def opened():
                    fresh = self.windows_except(before)
                    active = self.desktop.active_window_id()
                    if not fresh and active and active != menu.id:
                        fresh = self.windows_except(set(self.desktop.window_ids()) - {active})
                    return fresh
                # A click that came while the client waited for the server is
                # dropped: pressed again then.
                fresh = retry(press, opened, "a window from button %d of %s" % (index, group), timeout=30)
                # A window may bring a message box or a result window after
                # it: every window that comes until the desktop is still.
                seen = {w.id for w in fresh}
                still_since = time.monotonic()
                while time.monotonic() - still_since < 0.5:
                    time.sleep(0.25)
                    later = self.windows_except(before | seen)
                    if later:
                        fresh += later
                        seen |= {w.id for w in later}
                        still_since = time.monotonic()
                for window in fresh:
                    if window.exists():
                        self.check_geometry(window)
                        self.check_beside_menu(window, menu)
                        checked += 1
                print("%s %d: %s" % (group, index, ", ".join(repr(w.title) for w in fresh)), file=sys.stderr)
                if (group, index) == ("alt+s", 2):
                    break  # the night audit works on; it is the last
                # Closed newest first; closing one may bring another (an input
                # box cancelled shows its result), which is checked too.
                for _ in range(10):
                    left = [w for w in fresh if w.exists()]
                    later = self.windows_except(before | seen)
                    seen |= {w.id for w in later}
                    # A result window shown while it fills is shown anew,
                    # modal, for the pick: the first may go while it is read.
                    later = [w for w in later if self.checked_unless_gone(w)]
                    checked += len(later)
                    fresh += later
                    left += later
                    if not left:
                        break
                    window = left[-1]
                    try:
                        window.key("alt+F4")
                    except DesktopError:
                        if window.exists():
                            raise
                        continue
                    try:
                        wait_until(lambda: not window.exists(), 5, "%r to close" % window.title)
                    except DesktopError:
                        # A window closed only by its own buttons stays; the
                        # menu is still reached beside it.
                        fresh.remove(window)
                if menu.client_rect() != menu_place:
                    raise DesktopError("the menu moved from %s to %s after %r"
                                       % (menu_place, menu.client_rect(), fresh[0].title))
        edge = sorted(t for t, how in self.placed.items() if how == "left edge")
        print("%d menu windows clear of the menu, %d wider from the left edge: %s"
              % (len(self.placed) - len(edge), len(edge), ", ".join(edge)), file=sys.stderr)
        if checked < len(self.menu_functions):
            raise DesktopError("only %d windows came up from %d of the menu's functions"
                               % (checked, len(self.menu_functions)))

    def checked_unless_gone(self, window):
        """Checks the window's geometry; False when it went meanwhile."""
        try:
            self.check_geometry(window)
        except DesktopError:
            if window.exists():
                raise
            return False
        return True

    def check_beside_menu(self, window, menu):
        """A window (not a dialog, which opens over its own window) that has
        room on one side of the menu leaves the menu's buttons uncovered; a
        wider one opens at the screen's left edge."""
        if "DIALOG" in window.window_types() or window.title in self.moved:
            return
        mx, _, mw, _ = menu.frame_rect()
        room = max(self.desktop.width - (mx + mw), mx)
        frame = window.frame_rect()
        if frame[2] <= room:
            if overlaps(frame, menu.client_rect()):
                raise DesktopError("%r %s covers the menu %s, with %d px free beside it"
                                   % (window.title, frame, menu.client_rect(), room))
        elif frame[0] != 0:
            raise DesktopError("%r %s is wider than the %d px beside the menu and not at the left edge"
                               % (window.title, frame, room))
        self.placed[window.title] = "clear" if frame[2] <= room else "left edge"

    def run(self):
        if self.part == "login-comm":
            return self.login_above_transport()
        if self.part == "login-wait":
            return self.login_typed_while_it_waits()
        self.prepare()
        self.start_programs()
        self.log_in()
        if self.part == "checkin-form":
            self.check_in_with_the_form_open()
        if self.part in ("reminder", "day"):
            self.clock_in_with_reminder_due()
        # 李四's walk-in is the registration the form last held: into 201
        # after the day's check-out, into 101 when the records part runs alone.
        if self.part in ("check-out", "day"):
            self.check_out_and_next_walk_in()
            last_room, next_room = "201", "202"
        elif self.part == "records":
            self.walk_in("101", "李四", "E87654321")
            last_room, next_room = "101", "201"
        if self.part in ("records", "day"):
            self.kept_folio_owner(next_room, "王五", "李四", last_room)
            self.add_department("客房部")
            self.card_back_on_esc("孙七")
        if self.part in ("typing", "day"):
            self.typing_during_a_wait()
        if self.part in ("card-number", "day"):
            self.card_number_typed_over()
        if self.part == "exit":
            self.exit_with_windows_open()
        if self.part == "exit-save":
            self.exit_during_a_save()
        if self.part == "lost-login":
            self.lost_login_told()
        if self.part in ("slips", "day"):
            self.slip_closed_during_its_save()
        if self.part in ("menu", "day"):
            self.every_menu_window()

    def exit_with_windows_open(self):
        """The clerk leaves by the menu's exit with the fee window open on a
        folio, a deposit typed but not added, and the check-out window open on
        the same folio: both windows close and the login window comes in
        front. A click where 增加 was and one where ✔ was, each followed by an
        amount typed, store nothing, and no window of the clerk's comes back."""
        folio = time.strftime("%y%m%d") + EXIT_FOLIO[0]
        fee = self.open_function("alt+s", 1, "^账号账务详细信息清单")
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, EXIT_FOLIO[1])
        fee.fill(*FEE_AMOUNT, "500")
        fee.fill(*FEE_REMARK, "收据001")
        fee_at = fee.client_rect()
        checkout = self.open_function("alt+s", 3, "^客人结账退房$")
        checkout.type(folio + "\n", delay_ms=KEYBOARD_MS)
        settle()
        wait_until(lambda: checkout.copied_text(*CHECKOUT_FOLIO) == folio, 30,
                   "folio %s in the check-out window" % folio, interval=1.0)
        checkout_at = checkout.client_rect()

        self.menu().click(*MENU_EXIT)
        login = self.desktop.wait_window("^用户登录$", 30)
        self.desktop.wait_gone(fee)
        self.desktop.wait_gone(checkout)
        self.check_login_in_front(login)
        # Where the clerk's buttons were: the login window's own controls
        # are no button of his.
        spots = [(fee_at, FEE_ADD), (checkout_at, CHECKOUT_COMPUTE), (checkout_at, CHECKOUT_CONFIRM)]
        clicked_away = False
        for (x, y, _, _), (dx, dy) in spots:
            if overlaps((x + dx, y + dy, 1, 1), login.frame_rect()):
                print("(%d, %d) lies on the login window: not clicked" % (x + dx, y + dy), file=sys.stderr)
                continue
            self.desktop.click_at(x + dx, y + dy)
            self.desktop.type_here("200")
            clicked_away = True
        settle()
        if self.folio_entries(folio, "信用押金信息"):
            raise DesktopError("a deposit was stored after the exit: %r" % self.folio_entries(folio, "信用押金信息"))
        if folio not in self.open_folios():
            raise DesktopError("folio %s was closed after the exit" % folio)
        for title in ("^账号账务详细信息清单", "^客人结账退房$", "结账退房$", "^Hostra 宾馆管理系统"):
            if self.desktop.find_window(title):
                raise DesktopError("%r is shown after the exit" % self.desktop.find_window(title).title)
        self.check_login_in_front(login, keyboard=not clicked_away)
        self.fee_window_built_anew(folio)

    def fee_window_built_anew(self, folio):
        """Logged in again, the clerk finds the fee window built anew, without
        the deposit he typed before the exit."""
        self.log_in_again()
        fee = self.open_function("alt+s", 1, "^账号账务详细信息清单")
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, EXIT_FOLIO[1])
        # Copying an empty box leaves the clipboard as it was (the guest's name).
        for spot, typed in ((FEE_AMOUNT, "500"), (FEE_REMARK, "收据001")):
            if fee.copied_text(*spot) == typed:
                raise DesktopError("the fee window opened again shows %r typed before the exit" % typed)

    def exit_during_a_save(self):
        """The clerk adds a deposit while the server is stopped and presses the
        menu's power button meanwhile: the exit waits for the save (the fee
        window and the menu stay, no login window comes, while the server is
        stopped); once the server goes on the deposit is stored, once, and
        then no window of his works on: the fee window and the menu close and
        the login window comes in front. A click where 增加 was and an amount
        typed store nothing more."""
        folio = time.strftime("%y%m%d") + EXIT_FOLIO[0]
        fee = self.open_function("alt+s", 1, "^账号账务详细信息清单")
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, EXIT_FOLIO[1])
        fee.fill(*FEE_AMOUNT, "300")
        fee.fill(*FEE_REMARK, "收据001")
        fee_at = fee.client_rect()
        menu = self.menu()
        os.kill(self.server.pid, signal.SIGSTOP)
        try:
            fee.click(*FEE_ADD)
            settle(0.5)
            menu.click(*MENU_EXIT)
            time.sleep(SERVER_STOPPED_S)
            if not fee.exists() or not menu.exists():
                raise DesktopError("the exit was made in the middle of the save")
            if self.desktop.find_window("^用户登录$"):
                raise DesktopError("the login window came in the middle of the save")
        finally:
            os.kill(self.server.pid, signal.SIGCONT)
        wait_until(lambda: self.folio_entries(folio, "信用押金信息"), 30, "the deposit stored")
        login = self.desktop.wait_window("^用户登录$", 30)
        self.desktop.wait_gone(fee)
        self.desktop.wait_gone(menu)
        settle()
        deposits = self.folio_entries(folio, "信用押金信息")
        if len(deposits) != 1 or tag(deposits[0], "实收金额") != "300.00":
            raise DesktopError("the deposits stored are %r" % deposits)
        self.check_login_in_front(login)
        x, y, _, _ = fee_at
        add = (x + FEE_ADD[0], y + FEE_ADD[1], 1, 1)
        if overlaps(add, login.frame_rect()):
            print("(%d, %d) lies on the login window: not clicked" % add[:2], file=sys.stderr)
        else:
            self.desktop.click_at(*add[:2])
            self.desktop.type_here("200")
            settle()
        if len(self.folio_entries(folio, "信用押金信息")) != 1:
            raise DesktopError("a deposit was stored after the exit: %r" % self.folio_entries(folio, "信用押金信息"))
        for title in ("^账号账务详细信息清单", "^Hostra 宾馆管理系统"):
            if self.desktop.find_window(title):
                raise DesktopError("%r is shown after the exit" % self.desktop.find_window(title).title)

    def lost_login_told(self):
        """The clerk opens the fee window on the folio; the server restarts
        under it. 增加 of a deposit tells the lost login once ("注意"),
        nothing "请稍后再试", stores nothing, and the login window comes in
        front. The clerk logs in again: his fee window is still there, and
        增加 stores the deposit."""
        folio = time.strftime("%y%m%d") + EXIT_FOLIO[0]
        fee = self.open_function("alt+s", 1, "^账号账务详细信息清单")
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, EXIT_FOLIO[1])
        self.restart_server()
        fee.fill(*FEE_AMOUNT, "500")
        fee.fill(*FEE_REMARK, "收据001")
        fee.click(*FEE_ADD)
        told = self.desktop.wait_window("^注意$", 60)
        settle()
        # The box lies in front of the transport window the reconnection
        # brought up, and has the keyboard.
        transport = self.desktop.find_window("^数据通讯$")
        if not transport:
            raise DesktopError("the reconnection showed no transport window")
        order = self.desktop.stacking()
        if order.index(told.id) < order.index(transport.id):
            raise DesktopError("the lost login's box lies under the transport window")
        covering = self.desktop.covering(told)
        if covering:
            raise DesktopError("the lost login's box lies under %s" % ", ".join(repr(w.title) for w in covering))
        wait_until(lambda: self.desktop.active_window_id() == told.id, 15, "the lost login's box to have the keyboard")
        for window in self.desktop.windows():
            if "请稍后再试" in window.title:
                raise DesktopError("%r is shown for the lost login" % window.title)
        told.key("Return")
        self.desktop.wait_gone(told)
        login = self.desktop.wait_window("^用户登录$", 30)
        self.check_login_in_front(login)
        settle()
        if self.desktop.find_window("^注意$"):
            raise DesktopError("the lost login was told twice")
        if self.folio_entries(folio, "信用押金信息"):
            raise DesktopError("a deposit was stored without a login")

        self.log_in_again()
        fee = self.desktop.wait_window("^账号账务详细信息清单", 10)
        self.folio_shown(fee, FEE_FOLIO, FEE_GUEST, folio, EXIT_FOLIO[1])
        retry(lambda: fee.click(*FEE_ADD), lambda: self.folio_entries(folio, "信用押金信息"), "the deposit stored",
              before_retry=self.close_messages)

    def log_in_again(self):
        """Logs in at the login window shown again, the name typed into its
        name box after a click there (the keyboard may be in the password)."""
        login = self.desktop.wait_window("^用户登录$", 30)
        login.click(login.client_rect()[2] // 2, LOGIN_NAME_Y)
        self.log_in()

    def check_login_in_front(self, login, keyboard=True):
        """Nothing lies over the login window, and it has the keyboard (unless
        a click on the empty desktop since took the keyboard from every
        window)."""
        if keyboard:
            wait_until(lambda: self.desktop.active_window_id() == login.id, 15,
                       "the login window to have the keyboard")
        covering = self.desktop.covering(login)
        if covering:
            raise DesktopError("the login window lies under %s" % ", ".join(repr(w.title) for w in covering))

    def restart_server(self):
        """The server ends and starts again on its port: the client's channel
        is cut, and the one it reconnects is not logged in."""
        self.server.terminate()
        self.server.wait(30)
        wait_until(lambda: not xdesk.port_listens(self.port), 30, "port %d to close" % self.port)
        self.start_server(self.program_env(), "the server to listen on port %d again" % self.port)

    def login_above_transport(self):
        """The client reaches its server through a relay that cuts the first
        connection at the login's first request: the login fetches its user
        list again over a new connection, and the reconnection brings up
        数据通讯 while the login is shown. The login lies above 数据通讯,
        nothing over it, and has the keyboard: typed without choosing a
        window, the name goes into its user list; Enter twice logs in."""
        self.prepare()
        relay = CuttingRelay(self.port)
        try:
            self.client_through(relay)
            self.start_programs()
            login = self.desktop.wait_window("^用户登录$", 60)
            transport = self.desktop.wait_window("^数据通讯$", 60)
            wait_until(lambda: relay.connections >= 2, 60, "the client to connect again")
            settle(2)
            order = self.desktop.stacking()
            if order.index(login.id) < order.index(transport.id):
                raise DesktopError("the login window lies under 数据通讯")
            self.check_login_in_front(login)
            # The keyboard as the clerk finds it: the name typed goes into the
            # login's name box (typed again when the list's fetch held it out).
            for _attempt in range(5):
                if self.desktop.active_window_id() != login.id:
                    raise DesktopError("the login window lost the keyboard")
                self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a")
                self.desktop.type_here("USER")
                self.desktop.xdotool("key", "--clearmodifiers", "ctrl+a", "ctrl+c")
                if self.desktop.clipboard_text() == "USER":
                    break
                settle()
            else:
                raise DesktopError("the name typed at the keyboard did not reach the login's name box")
            self.check_login_in_front(login)
            login.key("Return")
            login.key("Return")
            self.desktop.wait_window("^Hostra 宾馆管理系统", 60)
        finally:
            relay.close()

    def client_through(self, relay):
        """Points the client's Hotel.Cfg at the relay's port."""
        cfg_path = os.path.join(self.home, "client", "Hotel.Cfg")
        cfg = open(cfg_path, "rb").read().decode("gbk")
        through = cfg.replace("<端口地址>%d</端口地址>" % self.port, "<端口地址>%d</端口地址>" % relay.port)
        if tag(through, "端口地址") != str(relay.port):
            raise DesktopError("Hotel.Cfg's port could not be pointed at the relay: %r" % cfg)
        with open(cfg_path, "wb") as f:
            f.write(through.encode("gbk"))

    def check_painted(self, window):
        """The window shows what its program painted: its text and frames,
        not the one colour of what lay there before."""
        colours = self.desktop.colours(window)
        if colours < MIN_PAINTED_COLOURS:
            raise DesktopError("%r shows %d colour(s): it is not painted" % (window.title, colours))

    def login_typed_while_it_waits(self):
        """The relay cuts the first connection at the login's first request
        and holds back the server's answers on the next one: the login asks
        for its user list again over a new connection, 数据通讯 comes up
        under it, and the login waits for the answer. The clerk types his
        name and Enter twice meanwhile, where the keyboard is: the login
        stays painted, in front, with the keyboard, and sends nothing of
        his login while it waits; once the answer comes, he is logged in."""
        self.prepare()
        relay = CuttingRelay(self.port, hold_second=True)
        try:
            self.client_through(relay)
            self.start_programs()
            login = self.desktop.wait_window("^用户登录$", 60)
            self.desktop.wait_window("^数据通讯$", 60)
            wait_until(relay.holding.is_set, 60, "the user list to be asked for again")
            self.check_login_in_front(login)
            self.check_painted(login)
            self.desktop.type_here("USER")
            self.desktop.xdotool("key", "--clearmodifiers", "--delay", "60", "Return", "Return")
            settle()
            self.check_painted(login)
            self.check_login_in_front(login)
            if "登录".encode("gbk") in relay.requests:
                raise DesktopError("the login was sent while the login waited for its user list")
            relay.release()
            self.desktop.wait_window("^Hostra 宾馆管理系统", 60)
        finally:
            relay.release()
            relay.close()

    def check_out_and_next_walk_in(self):
        first = self.walk_in("101", "张三", "E12345678")
        first_folio = tag(first, "结账号")
        self.deposit_and_charge(first_folio, "张三")
        self.check_out("张三", first_folio, "101")

        # The next walk-in registers in a later minute than the first did, so
        # a check-in time kept from the first registration would show.
        first_minute = tag(first, "入住时间")
        wait_until(lambda: time.strftime("%H:%M") != first_minute, 70, "the next minute")
        second = self.walk_in("201", "李四", "E87654321")
        second_folio = tag(second, "结账号")
        if second_folio == first_folio:
            raise DesktopError("李四 landed on 张三's settled folio %s" % first_folio)
        if first_folio in self.open_folios():
            raise DesktopError("张三's settled folio %s was opened again" % first_folio)
        register = self.store.record(FOLIO_REGISTER, FOLIO_ITEM, second_folio)
        if tag(tag(register, "基本信息"), "客人姓名") != "李四":
            raise DesktopError("folio %s is not 李四's own: %r" % (second_folio, register))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    parser.add_argument("--part", choices=PARTS, default="day",
                        help="one part of the day (default: the whole day, the menu's windows included)")
    parser.add_argument("--share", default="1/1", help="with --part menu: the share K/N of the menu's functions")
    parser.add_argument("--screen", default="1600x1000", help="the screen's size, WIDTHxHEIGHT")
    args = parser.parse_args()
    width, height = (int(n) for n in args.screen.split("x"))
    work = tempfile.mkdtemp(prefix="tavo-desktop-")
    code = 1
    try:
        code = xdesk.run_with_desktop(work, lambda desktop: Day(desktop, os.path.abspath(args.build),
                                                               os.path.abspath(args.source), work,
                                                               args.part, args.share).run(), width, height)
    finally:
        if code == 0 and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("working folder kept: %s" % work, file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
