#!/usr/bin/env python3
"""Runs programs in a pseudo-terminal and checks what they do to it.

  pty_test.py keys PROBE          the key poll of PROBE (key_poll_probe) on a terminal:
                                  a cursor key is one extended key, ESC alone is 27,
                                  Ctrl-C still interrupts; the terminal comes back.
  pty_test.py restores [--status N] CMD [ARG]
                                  CMD leaves the terminal's mode as it found it and
                                  exits with status N (0 unless given).

Every wait has a time limit and a child still running at the end is killed, so the
test never hangs. A failure is printed and the exit status is 1.
"""

import os
import re
import select
import signal
import sys
import termios
import time

LIMIT = 30.0  # seconds any one wait may take


class Failure(Exception):
    pass


class Terminal:
    """A child process on a fresh pseudo-terminal, which is its controlling terminal."""

    def __init__(self, argv):
        self.master, self.slave = os.openpty()
        self.before = termios.tcgetattr(self.slave)
        self.output = b""
        self.status = None
        self.pid = os.fork()
        if self.pid == 0:
            self._exec(argv)

    def _exec(self, argv):
        try:
            os.close(self.master)
            os.setsid()
            # A session leader opening a terminal makes it its controlling terminal.
            fd = os.open(os.ttyname(self.slave), os.O_RDWR)
            for target in (0, 1, 2):
                os.dup2(fd, target)
            os.execv(argv[0], argv)
        except BaseException as error:  # the child must never return into the test
            os.write(2, ("cannot run %s: %s\n" % (argv[0], error)).encode())
        os._exit(127)

    def mode(self):
        return termios.tcgetattr(self.slave)

    def _read(self, timeout):
        ready, _, _ = select.select([self.master], [], [], timeout)
        if ready:
            try:
                self.output += os.read(self.master, 4096)
            except OSError:
                pass

    def wait_for(self, pattern, what):
        deadline = time.monotonic() + LIMIT
        while not re.search(pattern, self.output):
            if time.monotonic() > deadline:
                raise Failure("no %s within %.0f s; output so far: %r" %
                              (what, LIMIT, self.output))
            self._read(0.05)

    def type(self, data, settle=0.2):
        os.write(self.master, data)
        # Give the program time to poll, so that the next keys come in a later read.
        deadline = time.monotonic() + settle
        while time.monotonic() < deadline:
            self._read(0.01)

    def wait_exit(self):
        deadline = time.monotonic() + LIMIT
        while self.status is None:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid == self.pid:
                self.status = status
                break
            if time.monotonic() > deadline:
                raise Failure("still running after %.0f s; output: %r" %
                              (LIMIT, self.output))
            self._read(0.05)
        self._read(0)
        return self.status

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
            except OSError:
                pass
        os.close(self.master)
        os.close(self.slave)


def describe(status):
    if os.WIFEXITED(status):
        return "exit status %d" % os.WEXITSTATUS(status)
    if os.WIFSIGNALED(status):
        return "killed by %s" % signal.Signals(os.WTERMSIG(status)).name
    return "status %d" % status


def check_mode_kept(term):
    after = term.mode()
    if after != term.before:
        raise Failure("terminal mode changed:\n  before %r\n  after  %r" %
                      (term.before, after))


def check_key_mode(term):
    iflag, oflag, cflag, lflag, ispeed, ospeed, cc = term.mode()
    if lflag & (termios.ICANON | termios.ECHO):
        raise Failure("canonical mode or echo still on in key mode")
    if not lflag & termios.ISIG:
        raise Failure("signal keys off in key mode")
    if cc[termios.VMIN] != 0 or cc[termios.VTIME] != 0:
        raise Failure("VMIN/VTIME not 0 in key mode")


def keys_seen(term):
    return re.findall(rb"K(\d+)", term.output)


def test_keys(probe):
    term = Terminal([probe])
    try:
        term.wait_for(rb"READY", "READY from the probe")
        check_key_mode(term)
        term.type(b"\x1b[A")  # cursor up, as a terminal sends it: one write
        term.type(b"x")
        term.wait_for(rb"K120", "K120 for x")
        term.type(b"\x1b")  # ESC alone
        term.wait_for(rb"K27", "K27 for a lone ESC")
        term.type(b"q", settle=0)
        status = term.wait_exit()
        keys = keys_seen(term)
        if keys != [b"120", b"27", b"113"]:
            raise Failure("keys seen %r, expected K120 K27 K113 (a cursor key must be "
                          "one extended key)" % keys)
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 0:
            raise Failure("probe ended with %s" % describe(status))
        check_mode_kept(term)
    finally:
        term.close()

    term = Terminal([probe])
    try:
        term.wait_for(rb"READY", "READY from the probe")
        term.type(b"\x03", settle=0)  # Ctrl-C
        status = term.wait_exit()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != 128 + signal.SIGINT:
            raise Failure("after Ctrl-C the probe ended with %s, expected exit status "
                          "130" % describe(status))
        check_mode_kept(term)
    finally:
        term.close()


def test_restores(argv):
    expected = 0
    if len(argv) > 2 and argv[0] == "--status":
        expected = int(argv[1])
        argv = argv[2:]
    term = Terminal(argv)
    try:
        status = term.wait_exit()
        if not os.WIFEXITED(status) or os.WEXITSTATUS(status) != expected:
            raise Failure("%s ended with %s; output: %r" %
                          (" ".join(argv), describe(status), term.output))
        check_mode_kept(term)
    finally:
        term.close()


def main(args):
    if len(args) >= 2 and args[0] == "keys":
        test_keys(args[1])
    elif len(args) >= 2 and args[0] == "restores":
        test_restores(args[1:])
    else:
        sys.stderr.write(__doc__)
        return 2
    print("ok")
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except Failure as failure:
        print("FAIL: %s" % failure)
        sys.exit(1)
