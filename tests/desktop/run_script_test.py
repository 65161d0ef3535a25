#!/usr/bin/env python3
"""scripts/run.sh with the build folder named absolutely and relatively.

A build folder of stand-ins is made: its TAVOsvr notes the folder it was
started in and listens on the port the client's Hotel.Cfg names, its Hostra
notes what it was given and ends. run.sh, started from the source folder as
`make run` starts it, must start the server in the demo folder's server/,
the client with the demo folder's Hotel.Cfg once the server listens, and end
the server when the client ends, whichever way the build folder is named.

Usage: run_script_test.py --source SOURCE_DIR
"""

import argparse
import os
import shutil
import socket
import stat
import subprocess
import sys
import tempfile
import time

SERVER = r'''#!/usr/bin/env python3
import os, signal, socket, sys, time
note = os.environ["STUB_NOTES"]
with open(os.path.join(note, "server"), "w") as f:
    f.write("%d\n%s\n" % (os.getpid(), os.getcwd()))
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(os.environ["STUB_PORT"])))
s.listen(8)
signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
while True:
    time.sleep(0.1)
'''

CLIENT = r'''#!/usr/bin/env python3
import os, sys
with open(os.path.join(os.environ["STUB_NOTES"], "client"), "w") as f:
    f.write("\n".join(sys.argv[1:]) + "\n")
'''


def free_port():
    with socket.socket() as s:
        s.bind(("127.0.0.1", 0))
        return s.getsockname()[1]


def executable(path, text):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        f.write(text)
    os.chmod(path, os.stat(path).st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)


def alive(pid):
    try:
        os.kill(pid, 0)
    except ProcessLookupError:
        return False
    return True


def run_with(source, work, build_arg, label):
    home = os.path.join(work, "home-" + label)
    notes = os.path.join(work, "notes-" + label)
    os.makedirs(os.path.join(home, "client"))
    os.makedirs(notes)
    port = free_port()
    with open(os.path.join(home, "client", "Hotel.Cfg"), "wb") as f:
        f.write(("<IP地址>127.0.0.1</IP地址>\r\n<端口地址>%d</端口地址>\r\n" % port).encode("gbk"))
    env = dict(os.environ, TAVO_HOME=home, STUB_NOTES=notes, STUB_PORT=str(port))
    done = subprocess.run([os.path.join("scripts", "run.sh"), build_arg], cwd=source, env=env,
                          capture_output=True, text=True, timeout=60)
    problems = []
    if done.returncode != 0:
        problems.append("run.sh ended with %d: %s%s" % (done.returncode, done.stdout, done.stderr))
    try:
        with open(os.path.join(notes, "server")) as f:
            pid, cwd = f.read().split("\n")[:2]
    except FileNotFoundError:
        return problems + ["the server was not started: %s%s" % (done.stdout, done.stderr)]
    if os.path.realpath(cwd) != os.path.realpath(os.path.join(home, "server")):
        problems.append("the server ran in %s, not in %s" % (cwd, os.path.join(home, "server")))
    try:
        with open(os.path.join(notes, "client")) as f:
            given = f.read().split()
    except FileNotFoundError:
        given = None
    if given != [os.path.join(home, "client", "Hotel.Cfg")]:
        problems.append("the client was given %r" % (given,))
    deadline = time.monotonic() + 10
    while alive(int(pid)) and time.monotonic() < deadline:
        time.sleep(0.1)
    if alive(int(pid)):
        os.kill(int(pid), 9)
        problems.append("the server still ran after the client ended")
    return problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--source", required=True)
    args = parser.parse_args()
    source = os.path.abspath(args.source)
    work = tempfile.mkdtemp(prefix="tavo-run-sh-")
    try:
        build = os.path.join(work, "build")
        executable(os.path.join(build, "server", "TAVOsvr"), SERVER)
        executable(os.path.join(build, "client", "Hostra"), CLIENT)
        problems = []
        for label, build_arg in (("absolute", build), ("relative", os.path.relpath(build, source))):
            problems += ["%s build folder %s: %s" % (label, build_arg, p)
                         for p in run_with(source, work, build_arg, label)]
    finally:
        shutil.rmtree(work, ignore_errors=True)
    for p in problems:
        print(p, file=sys.stderr)
    print("FAILED" if problems else "PASSED")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
