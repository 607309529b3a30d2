#!/usr/bin/python3
"""Starts mariadbd on a free port of 127.0.0.1 and returns once it serves, printing the port.

    launch-mariadbd.py DIR

DIR holds the data directory (DIR/data, made by mariadb-install-db), and receives the socket,
the pid file and the error log. The server says it is ready through the service manager's
notification protocol, and its end is seen as it happens, so no wait here depends on how busy
the machine is. A port that another process takes between its choice and the server's bind
is given up for another one. Exits 1, with the server's error log, when it cannot start.
"""
import getpass
import os
import socket
import subprocess
import sys
import threading

TRIES = 5


def free_port():
    with socket.socket() as probe:
        probe.bind(("127.0.0.1", 0))
        return probe.getsockname()[1]


def start(directory, port, attempt):
    """True once the server is ready; False when it ended before."""
    name = f"reqlog-mariadbd-{os.getpid()}-{attempt}"
    with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as notices:
        notices.bind("\0" + name)  # an abstract address: no file, no length limit from DIR
        server = subprocess.Popen(
            ["mariadbd", "--no-defaults", f"--datadir={directory}/data", f"--user={getpass.getuser()}",
             "--bind-address=127.0.0.1", f"--port={port}", f"--socket={directory}/mysqld.sock",
             f"--pid-file={directory}/mysqld.pid", "--skip-name-resolve", "--skip-log-bin",
             f"--log-error={directory}/error.log"],
            stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
            env=dict(os.environ, NOTIFY_SOCKET="@" + name), start_new_session=True)

        def report_end():
            server.wait()
            with socket.socket(socket.AF_UNIX, socket.SOCK_DGRAM) as end:
                end.sendto(b"ENDED=1", "\0" + name)

        threading.Thread(target=report_end, daemon=True).start()
        while True:
            fields = notices.recv(4096).decode(errors="replace").split("\n")
            if "READY=1" in fields:
                return True
            if "ENDED=1" in fields:
                return False


def main():
    directory = os.path.abspath(sys.argv[1])
    log = os.path.join(directory, "error.log")
    for attempt in range(TRIES):
        if os.path.exists(log):
            os.remove(log)  # so that it tells of this attempt alone
        port = free_port()
        if start(directory, port, attempt):
            print(port)
            return 0
        text = open(log, errors="replace").read() if os.path.exists(log) else ""
        if "Address already in use" not in text:
            break
    sys.stderr.write("mariadbd did not start; its error log:\n" + text)
    return 1


if __name__ == "__main__":
    sys.exit(main())
