#!/usr/bin/env python3
"""A clerk's day at the front desk, typed like a person.

On a private 1600x1000 X desktop with openbox, the demo folder is prepared as
`make run` prepares it (scripts/make-demo.sh, into a TAVO_HOME of its own with
a free port), a department and an employee with an attendance card are
seeded, and the server and the client are started as `make run` starts them,
with QT_QPA_PLATFORM=xcb. Then everything goes through the X server with
xdotool:

  - log in by keyboard as USER;
  - check a walk-in into 101 (double click on the room number, the guest typed
    into the registration form, the desk's negotiated price kind), post a
    deposit and a charge in the fee window, check the guest out (the folio
    found by the guest's name and Enter) and see the room dirty;
  - check the next walk-in into 201 and see a folio of their own, paid by
    them, at the time they arrived;
  - add a department through the caption of the department window;
  - type the employee's card number and Enter at the clock-in terminal and
    see the clock event stored.

What the programs stored is read from the server's files; the windows'
geometry from xdotool, xwininfo and _NET_FRAME_EXTENTS.

Usage: front_desk_day.py --build BUILD_DIR --source SOURCE_DIR
"""

import argparse
import os
import re
import shutil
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
FEE_AMOUNT = (463, 546)       # 账号账务详细信息清单, deposits: Yje
FEE_REMARK = (743, 546)       # Xysm
FEE_ADD = (74, 574)           # YjAdd / XfAdd
FEE_CATERING_TAB = (251, 109)
FEE_CHARGE_NAME = (170, 518)  # Cymc
FEE_CHARGE_AMOUNT = (184, 546)  # Xfje
CHECKOUT_COMPUTE = (23, 187)  # 客人结账退房: DjCmd
CHECKOUT_CONFIRM = (53, 187)  # QrCmd
DEPT_NAME = (200, 368)        # 部门信息管理: Bmmc
DEPT_ADD_CAPTION = (88, 398)  # LbAdd, the caption 增加部门

# Every text typed that a plain keyboard has no key for.
TYPED_TEXTS = ("张三", "李四", "护照", "收据001", "中餐", "客房部")

# The titles of the messages a step that lost some input can lead to.
MESSAGE_TITLES = ("缺少必须输入的项目", "请正确操作", "请检查", "请确认")


class Day:
    def __init__(self, desktop, build, source, work):
        self.desktop = desktop
        self.build = build
        self.source = source
        self.work = work
        self.home = os.path.join(work, "TavoHotel")
        self.server_dir = os.path.join(self.home, "server")
        self.store = xdesk.Store(self.server_dir)
        self.port = xdesk.free_tcp_port()

    # -- set-up, as make run does it ---------------------------------------------

    def prepare(self):
        os.makedirs(os.path.join(self.home, "server"), exist_ok=True)
        os.makedirs(os.path.join(self.home, "client"), exist_ok=True)
        # A port of its own, written before the first start: make-demo keeps it
        # and points the client's Hotel.Cfg at it.
        xdesk.write_gbk(os.path.join(self.server_dir, "TAVO.CFG"),
                        "<自动运行>1</自动运行>\n<端口>%d</端口>\n" % self.port)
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

    def start_programs(self):
        # Every character the day types, on a key of its own.
        self.desktop.map_characters("".join(TYPED_TEXTS))
        user_home = os.path.join(self.work, "user")
        runtime = os.path.join(self.work, "runtime")
        os.makedirs(user_home, exist_ok=True)
        os.makedirs(runtime, mode=0o700, exist_ok=True)
        env = self.desktop.env(QT_QPA_PLATFORM="xcb", HOME=user_home, XDG_RUNTIME_DIR=runtime,
                               XDG_CONFIG_HOME=os.path.join(user_home, ".config"),
                               XDG_DATA_HOME=os.path.join(user_home, ".local", "share"))
        server = self.desktop.start_process("server", [os.path.join(self.build, "server", "TAVOsvr")],
                                            cwd=self.server_dir, env=env)
        wait_until(lambda: xdesk.port_listens(self.port) or server.poll() is not None, 60,
                   "the server to listen on port %d" % self.port)
        if server.poll() is not None:
            raise DesktopError("the server ended:\n" + self.desktop.log_tail("server"))
        self.desktop.start_process("client", [os.path.join(self.build, "client", "Hostra"),
                                              os.path.join(self.home, "client", "Hotel.Cfg")], env=env)

    # -- what the server holds -----------------------------------------------------

    def room(self, number):
        return self.store.record(ROOM_DB, ROOM_ITEM, number)

    def guest(self, room):
        """The first guest of the room's stay record."""
        return tag(self.store.item("kfxx\\%s.rvl" % room, "客人入住信息"), "客人01")

    def open_folios(self):
        return list(self.store.records(FOLIO_REGISTER, FOLIO_ITEM))

    def folio_entries(self, folio, item):
        database = "kzxx\\%s\\%s\\%s\\%s.rvl" % (folio[0:2], folio[2:4], folio[4:6], folio)
        return list(self.store.records(database, item).values())

    # -- windows ---------------------------------------------------------------------

    def check_geometry(self, window, size=None):
        """The window's client area lies on the screen, and the three ways of
        reading its place agree: xdotool reports the client's origin plus its
        offset in the frame, which is the frame's left and top extent."""
        x, y, w, h = window.client_rect()
        left, right, top, bottom = window.frame_extents()
        gx, gy, gw, gh = window.geometry()
        if (gw, gh) != (w, h) or (gx, gy) != (x + left, y + top):
            raise DesktopError("%r: xdotool says %s, xwininfo %s with frame %s"
                               % (window.title, (gx, gy, gw, gh), (x, y, w, h), (left, right, top, bottom)))
        if min(left, right, bottom) < 0 or top <= 0:
            raise DesktopError("%r has no frame with a title bar: %s" % (window.title, (left, right, top, bottom)))
        if x < 0 or y < 0 or x + w > self.desktop.width or y + h > self.desktop.height:
            raise DesktopError("%r lies off the screen: %s" % (window.title, (x, y, w, h)))
        if size and (w, h) != size:
            raise DesktopError("%r is %s, not %s" % (window.title, (w, h), size))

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
        login.type("USER")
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
        # Into the name; Enter goes on to the document number, and Enter
        # after a number that is no resident number to its kind.
        form.fill(*FORM_NAME, name)
        form.key("Return")
        form.type(passport)
        form.key("Return")
        form.type("护照")
        form.key("Tab")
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
        if tag(self.room(room), "住客数") != "1":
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

    def deposit_and_charge(self, folio):
        # The desk hands over to the fee window, loaded with the new folio.
        fee = self.desktop.wait_window("^账号账务详细信息清单", 60)
        self.check_geometry(fee)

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
        if len(charge) != 1 or tag(charge[0], "金额") != "88.00" or tag(charge[0], "客人") != "张三":
            raise DesktopError("the charges stored are %r" % charge)
        settle()

    def check_out(self, name, folio, room):
        checkout = self.open_function("alt+s", 3, "^客人结账退房$")
        self.check_geometry(checkout)
        # The folio box has the focus: the guest's name and Enter find the
        # folio and load it.
        checkout.type(name)
        checkout.key("Return")
        settle(2.0)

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

    def add_department(self, name):
        departments = self.open_function("alt+h", 4, "^部门信息管理$")

        def add():
            departments.fill(*DEPT_NAME, name)
            # The caption does what the button beside it does.
            departments.click(*DEPT_ADD_CAPTION)
        retry(add, lambda: all("<%s>" % name in self.store.database(db) for db in (STAFF_SUMMARY, STAFF_DETAIL)),
              "department %s stored" % name, before_retry=self.close_messages)

    def clock_in(self):
        terminal = self.open_function("alt+h", 0, "^员工考勤登记$")
        self.check_geometry(terminal)
        # The input box has the focus, as a card reader needs it.
        terminal.type(CARD, delay_ms=20)
        terminal.key("Return")

        def stored():
            for name in self.store.databases_under("Kqxx"):
                for record in self.store.records(name.replace("/", "\\"), "上班记录").values():
                    if tag(record, "编号") == "0001":
                        return record
            return None
        event = wait_until(stored, 60, "the clock event of card %s stored" % CARD)
        if tag(event, "姓名") != "王芳" or tag(event, "所在部门") != "前厅部":
            raise DesktopError("the clock event stored is %r" % event)

    def run(self):
        self.prepare()
        self.start_programs()
        self.log_in()

        first = self.walk_in("101", "张三", "E12345678")
        first_folio = tag(first, "结账号")
        self.deposit_and_charge(first_folio)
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

        self.add_department("客房部")
        self.clock_in()


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--build", required=True)
    parser.add_argument("--source", required=True)
    parser.add_argument("--keep", action="store_true", help="keep the working folder")
    args = parser.parse_args()
    work = tempfile.mkdtemp(prefix="tavo-desktop-")
    code = 1
    try:
        code = xdesk.run_with_desktop(work, lambda desktop: Day(desktop, os.path.abspath(args.build),
                                                               os.path.abspath(args.source), work).run())
    finally:
        if code == 0 and not args.keep:
            shutil.rmtree(work, ignore_errors=True)
        else:
            print("working folder kept: %s" % work, file=sys.stderr)
    return code


if __name__ == "__main__":
    sys.exit(main())
