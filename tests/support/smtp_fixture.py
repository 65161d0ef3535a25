#!/usr/bin/python3
"""A small SMTP server for the client's mail tests, on a loopback port.

It offers STARTTLS with a certificate made at start (openssl) and accepts one
login (PLAIN or LOGIN) only after TLS. Every message is stored as
<session>-<n>.eml in the folder given, and every command of interest is
written to log.txt as "<session> <VERB> tls=<0|1>", so the tests can tell the
sessions apart and see what reached the server. Rules for the tests:
reject@hotel.test is refused at RCPT (550), drop@hotel.test closes the
connection in DATA, and --delay slows each DATA down.

Prints "READY" once it accepts connections; ends on SIGTERM.
"""

import argparse
import asyncio
import errno
import itertools
import os
import signal
import ssl
import subprocess
import sys
import threading

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

REJECT = "reject@hotel.test"
DROP = "drop@hotel.test"


class Recorder:
    def __init__(self, folder):
        self.folder = folder
        self.lock = threading.Lock()
        self.counts = {}

    def log(self, sid, verb, tls):
        with self.lock, open(os.path.join(self.folder, "log.txt"), "a", encoding="utf-8") as f:
            f.write(f"{sid} {verb} tls={1 if tls else 0}\n")
            f.flush()

    def store(self, sid, data):
        with self.lock:
            n = self.counts.get(sid, 0) + 1
            self.counts[sid] = n
            path = os.path.join(self.folder, f"{sid}-{n}.eml")
            with open(path + ".part", "wb") as f:
                f.write(data)
            os.replace(path + ".part", path)


class FixtureSMTP(SMTP):
    sessions = itertools.count(1)

    def __init__(self, *args, recorder, **kwargs):
        super().__init__(*args, **kwargs)
        self.sid = next(FixtureSMTP.sessions)
        self.recorder = recorder

    def note(self, verb):
        self.recorder.log(self.sid, verb, self._tls_protocol is not None)

    async def smtp_EHLO(self, arg):
        self.note("EHLO")
        return await super().smtp_EHLO(arg)

    async def smtp_STARTTLS(self, arg):
        self.note("STARTTLS")
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        self.note("AUTH")
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        self.note("MAIL")
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        self.note("RCPT " + (arg or ""))
        return await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        self.note("DATA")
        return await super().smtp_DATA(arg)

    async def smtp_RSET(self, arg):
        self.note("RSET")
        return await super().smtp_RSET(arg)

    async def smtp_QUIT(self, arg):
        self.note("QUIT")
        return await super().smtp_QUIT(arg)


class Handler:
    def __init__(self, recorder, delay):
        self.recorder = recorder
        self.delay = delay

    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        if address.lower() == REJECT:
            return "550 5.1.1 <%s>: Recipient address rejected" % address
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        if any(r.lower() == DROP for r in envelope.rcpt_tos):
            server.note("DROPPED")
            # The TCP connection itself goes, as when a server dies; a TLS
            # close would wait for the client's answer first.
            (server._original_transport or server.transport).abort()
            return "421 4.3.0 closing"
        if self.delay > 0:
            await asyncio.sleep(self.delay)
        self.recorder.store(server.sid, envelope.original_content)
        return "250 2.0.0 Message accepted"


class FixtureController(Controller):
    def __init__(self, handler, recorder, **kwargs):
        self.recorder = recorder
        super().__init__(handler, **kwargs)

    def factory(self):
        return FixtureSMTP(self.handler, recorder=self.recorder, **self.SMTP_kwargs)


def make_certificate(folder):
    cert = os.path.join(folder, "cert.pem")
    key = os.path.join(folder, "key.pem")
    subprocess.run(
        ["openssl", "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-days", "2",
         "-subj", "/CN=127.0.0.1", "-addext", "subjectAltName=IP:127.0.0.1,DNS:localhost",
         "-addext", "basicConstraints=critical,CA:TRUE",
         "-keyout", key, "-out", cert],
        check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    return cert, key


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--port", type=int, required=True)
    parser.add_argument("--folder", required=True)
    parser.add_argument("--user", default="mailer")
    parser.add_argument("--password", required=True)
    parser.add_argument("--delay", type=float, default=0.0)
    args = parser.parse_args()

    recorder = Recorder(args.folder)
    cert, key = make_certificate(args.folder)
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    def authenticator(server, session, envelope, mechanism, auth_data):
        # One login, and only once the session is encrypted.
        ok = (server._tls_protocol is not None and isinstance(auth_data, LoginPassword)
              and auth_data.login == args.user.encode() and auth_data.password == args.password.encode())
        return AuthResult(success=ok)

    controller = FixtureController(
        Handler(recorder, args.delay), recorder,
        hostname="127.0.0.1", port=args.port,
        tls_context=context, require_starttls=False,
        authenticator=authenticator, auth_require_tls=True)
    try:
        controller.start()
    except OSError as error:
        if error.errno != errno.EADDRINUSE:
            raise
        # Taken between the caller's probe and this bind: it tries another.
        print("PORT_IN_USE", flush=True)
        sys.exit(3)
    print("READY", flush=True)
    signal.signal(signal.SIGTERM, lambda *_: (controller.stop(), sys.exit(0)))
    while True:
        signal.pause()


if __name__ == "__main__":
    main()
