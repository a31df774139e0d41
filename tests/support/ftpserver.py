#!/usr/bin/python3
"""FTP server for the tests, the benchmark and the demo: serves one folder on 127.0.0.1 with scripted faults.

Run with Debian's /usr/bin/python3 (it has python3-pyftpdlib). Prints "PORT <n>" once it listens, then serves
until it is terminated (or, with --exit-on-stdin-eof, until the process that started it goes away). Every command a client sends is written to --log as "<session> <COMMAND> [argument]", with
"<session> CONNECT" and "<session> DISCONNECT" around each session; passwords are masked.
"""

import argparse
import itertools
import logging
import os
import socket
import struct
import sys
import threading
import time

from pyftpdlib.authorizers import DummyAuthorizer
from pyftpdlib.handlers import FTPHandler, ThrottledDTPHandler
from pyftpdlib.log import config_logging
from pyftpdlib.servers import FTPServer


def parse_args():
    p = argparse.ArgumentParser(description=__doc__)
    p.add_argument("--root", required=True, help="folder served as the account's login folder")
    p.add_argument("--user", default="OV")
    p.add_argument("--password", default="Tr5460")
    p.add_argument("--host", default="127.0.0.1")
    p.add_argument("--port", type=int, default=0, help="0 picks a free port")
    p.add_argument("--log", help="file that receives every command of every session")
    p.add_argument("--reply", action="append", default=[], metavar="CMD=TEXT",
                   help="answer CMD with TEXT instead of carrying it out (e.g. RETR=450 File busy.)")
    p.add_argument("--no-reply", action="append", default=[], metavar="CMD",
                   help="never answer CMD (the session stalls)")
    p.add_argument("--size", action="append", default=[], metavar="NAME=BYTES",
                   help="SIZE of a file with this name reports BYTES (the file itself is served as it is)")
    p.add_argument("--drop-after", type=int, default=-1, metavar="BYTES",
                   help="cut the session (control and data connection) after sending BYTES of a file")
    p.add_argument("--stall-after", type=int, default=-1, metavar="BYTES",
                   help="stop sending file data after BYTES, keeping the connections open")
    p.add_argument("--rate", type=int, default=0, metavar="BYTES_PER_SECOND",
                   help="send file data no faster than this")
    p.add_argument("--port-file", help="file that receives the PORT line too, written whole at once")
    p.add_argument("--lease", help="the server ends when this file is gone or its parent process ends")
    p.add_argument("--exit-on-stdin-eof", action="store_true",
                   help="end when standard input closes (the starting process ended)")
    return p.parse_args()


def make_dtp_handler(args):
    """A data channel that throttles, cuts or stalls a transfer after a set number of bytes."""
    limit = args.drop_after if args.drop_after >= 0 else args.stall_after
    rate = args.rate

    class FaultyDTPHandler(ThrottledDTPHandler):
        def __init__(self, sock, cmd_channel):
            super().__init__(sock, cmd_channel)
            self._sent = 0
            self._faulted = False
            self._started = None
            self._resume = None

        def _fault(self):
            if self._faulted:
                return
            self._faulted = True
            self.del_channel()
            if args.drop_after >= 0:
                # An abrupt end: reset both connections without a closing reply.
                for chan in (self, self.cmd_channel):
                    try:
                        chan.socket.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
                    except OSError:
                        pass
                self.ioloop.call_later(0, self.cmd_channel.close, _errback=self.handle_error)

        def _pause(self, seconds):
            # Sleep the channel, as the library's own throttling does, and wake it for writing later.
            def wake():
                self._resume = None
                if not self._closed and not self._faulted:
                    self.add_channel(events=self.ioloop.WRITE)

            self.del_channel()
            if self._resume is None:
                self._resume = self.ioloop.call_later(seconds, wake, _errback=self.handle_error)

        def send(self, data):
            if self._faulted:
                return 0
            if limit >= 0:
                remaining = limit - self._sent
                if remaining <= 0:
                    self._fault()
                    return 0
                data = data[:remaining]
            if rate > 0:
                now = time.monotonic()
                if self._started is None:
                    self._started = now
                allowed = int(rate * (now - self._started)) + rate // 20 - self._sent
                if allowed <= 0:
                    self._pause(0.05)
                    return 0
                data = data[:allowed]
            sent = super().send(data)
            self._sent += sent
            if limit >= 0 and self._sent >= limit:
                self._fault()
            return sent

    return FaultyDTPHandler


def main():
    args = parse_args()
    replies = {}
    for item in args.reply:
        cmd, _, text = item.partition("=")
        replies[cmd.upper()] = text
    silent = {cmd.upper() for cmd in args.no_reply}
    sizes = {}
    for item in args.size:
        name, _, value = item.partition("=")
        sizes[name] = int(value)

    log = open(args.log, "a", buffering=1, encoding="utf-8") if args.log else None
    log_lock = threading.Lock()
    sessions = itertools.count(1)

    def write_log(session, text):
        if log:
            with log_lock:
                log.write("%d %s\n" % (session, text))

    class Handler(FTPHandler):
        auth_failed_timeout = 0
        banner = "RUduzav test FTP server ready."

        def on_connect(self):
            self.session_id = next(sessions)
            write_log(self.session_id, "CONNECT")

        def close(self):
            # Logged here rather than in on_disconnect, which the library may run much later.
            if not self._closed and hasattr(self, "session_id"):
                write_log(self.session_id, "DISCONNECT")
            super().close()

        def pre_process_command(self, line, cmd, arg):
            write_log(self.session_id, "PASS ******" if cmd == "PASS" else line)
            if cmd in silent:
                return
            if cmd in replies:
                self.respond(replies[cmd])
                return
            super().pre_process_command(line, cmd, arg)

        def ftp_SIZE(self, path):
            name = os.path.basename(path)
            if name in sizes and self._current_type == "i":
                self.respond("213 %d" % sizes[name])
                return
            return super().ftp_SIZE(path)

    if args.rate > 0 or args.drop_after >= 0 or args.stall_after >= 0:
        Handler.dtp_handler = make_dtp_handler(args)

    authorizer = DummyAuthorizer()
    authorizer.add_user(args.user, args.password, os.path.abspath(args.root), perm="elr")
    Handler.authorizer = authorizer

    config_logging(level=logging.WARNING)
    server = FTPServer((args.host, args.port), Handler)
    port_line = "PORT %d" % server.socket.getsockname()[1]
    print(port_line, flush=True)
    if args.port_file:
        with open(args.port_file + ".part", "w", encoding="ascii") as f:
            f.write(port_line + "\n")
        os.replace(args.port_file + ".part", args.port_file)

    def watch_lease():
        parent = os.getppid()
        while os.path.exists(args.lease) and os.getppid() == parent:
            time.sleep(0.05)
        os._exit(0)

    if args.lease:
        threading.Thread(target=watch_lease, daemon=True).start()

    def watch_stdin():
        try:
            while sys.stdin.buffer.read(4096):
                pass
        finally:
            os._exit(0)

    if args.exit_on_stdin_eof:
        threading.Thread(target=watch_stdin, daemon=True).start()
    server.serve_forever(handle_exit=False)


if __name__ == "__main__":
    main()
