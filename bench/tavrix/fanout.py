#!/usr/bin/env python3
"""Figures of tavrix-sim's event fan-out: how long a new client waits for its greeting
while subscribers that never read are sent events, and the server's memory meanwhile.

Usage: fanout.py TAVRIX_SIM SUBSCRIBERS [EVENT_BYTES [EVENTS]]

Starts TAVRIX_SIM in a runtime folder of its own, subscribes SUBSCRIBERS connections that
never read, sends events of EVENT_BYTES (64 KiB) through a control connection until EVENTS
are out (or until the greetings are timed), times three greetings of new clients, and
prints the times, the events sent, the resident memory (VmRSS, peak VmHWM) and the lines
the server wrote on standard error.
"""
import os
import shutil
import socket
import struct
import subprocess
import sys
import tempfile
import threading
import time


def recv_exactly(sock, size):
    data = b""
    while len(data) < size:
        chunk = sock.recv(size - len(data))
        if not chunk:
            raise EOFError("connection ended")
        data += chunk
    return data


def recv_frame(sock):
    (size,) = struct.unpack("<I", recv_exactly(sock, 4))
    return recv_exactly(sock, size)


def send_frame(sock, payload):
    sock.sendall(struct.pack("<I", len(payload)) + payload)


def main():
    binary = sys.argv[1]
    subscribers = int(sys.argv[2])
    event_bytes = int(sys.argv[3]) if len(sys.argv) > 3 else 65536
    max_events = int(sys.argv[4]) if len(sys.argv) > 4 else 10**9
    runtime = tempfile.mkdtemp(prefix="tavrix-fanout-")
    os.chmod(runtime, 0o700)
    server = subprocess.Popen([binary, "serve"], env=dict(os.environ, MORLEC_RUNTIME_DIR=runtime),
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    try:
        if server.stdout.readline().strip() != b"READY":
            sys.exit("tavrix-sim did not start")
        path = os.path.join(runtime, "tavrix-sim")

        def connect():
            sock = socket.socket(socket.AF_UNIX)
            sock.connect(path)
            return sock

        idle = []
        for _ in range(subscribers):
            sock = connect()
            recv_frame(sock)
            send_frame(sock, b"SUBSCRIBE")
            assert recv_frame(sock) == b"SUBSCRIBED"
            idle.append(sock)

        stop = threading.Event()
        fired = [0]

        def flow():
            control = connect()
            recv_frame(control)
            while not stop.is_set() and fired[0] < max_events:
                send_frame(control, b"CTL\0event\0" + b"x" * event_bytes)
                recv_frame(control)
                fired[0] += 1

        threading.Thread(target=flow, daemon=True).start()
        time.sleep(0.5)
        greetings = []
        for _ in range(3):
            start = time.monotonic()
            sock = connect()
            recv_frame(sock)
            greetings.append(time.monotonic() - start)
            sock.close()
            time.sleep(0.2)
        time.sleep(0.3)
        with open("/proc/%d/status" % server.pid) as status:
            memory = " ".join(line.split()[0] + line.split()[1] for line in status
                              if line.startswith(("VmRSS", "VmHWM", "Threads")))
        stop.set()
        print("subscribers=%d greeting_s=%s events=%d %s" %
              (subscribers, ["%.4f" % g for g in greetings], fired[0], memory))
    finally:
        server.terminate()
        server.wait(timeout=30)
        shutil.rmtree(runtime, ignore_errors=True)
    lines = server.stderr.read().decode(errors="replace").splitlines()
    print("stderr: %d line(s)%s" % (len(lines), ", first: " + lines[0] if lines else ""))


if __name__ == "__main__":
    main()
