#!/usr/bin/env python3
"""A hostile client against kwpeer echo listeners (TCP and UDP) on 127.0.0.1.

usage: kwpeer_hostile.py KWPEER [UDP_SOURCES]

Runs, in turn: idle and half-closed connections, random bytes (checked as echoed), fast connect/close (orderly and
reset), a 100 MB burst from a client that never reads, UDP datagrams of 0 and 65,507 bytes, and one datagram from
each of UDP_SOURCES sources (default 200000). After every step a fresh client must be served. Then every kwpeer
is told to stop and must end with exit code 0 and nothing on its standard error but its own "kwpeer: " notes (a
sanitizer report fails). It prints one "STEP <name> served_ms=<n> rss_kib=<n> fds=<n>" line per step and
"RESULT ok" or "RESULT FAIL <why>" last; the exit code is 0 only with "RESULT ok".
"""

import os
import random
import select
import socket
import subprocess
import sys
import tempfile
import time

# A fresh client must be served at all, within the socket time-out: on a loaded machine a prompt server may still
# take a second or more to be scheduled, so the latency is only reported (the figures of each step).
SOCKET_TIMEOUT_S = 30
STALL_S = 30  # a step that moves no byte for this long fails
TCP_RSS_GROWTH_KIB = 96 * 1024  # the echo backlog a peer may leave (16 MiB) and the burst's socket buffers
UDP_RSS_GROWTH_KIB = 64 * 1024  # 10,000 peers at most
FD_GROWTH = 100  # idle and half-closed connections still open, plus slack


class Failed(Exception):
    pass


def sanitized(kwpeer):
    """True for a build with the address sanitizer: its shadow memory and quarantine count in the resident size."""
    with open(kwpeer, "rb") as f:
        return b"__asan_init" in f.read()


def start_peer(kwpeer, word, mode="echo"):
    env = dict(os.environ)
    # Freed memory goes back soon, so the resident size follows what is in use.
    env["ASAN_OPTIONS"] = env.get("ASAN_OPTIONS", "") + ":quarantine_size_mb=16"
    errors = tempfile.TemporaryFile()
    proc = subprocess.Popen([kwpeer, "--listen", word, "127.0.0.1:0", "--mode", mode], stdin=subprocess.PIPE,
                            stdout=subprocess.PIPE, stderr=errors, env=env)
    proc.errors = errors
    line = proc.stdout.readline().decode().strip()
    if not line.startswith("LISTEN "):
        proc.kill()
        raise Failed("kwpeer %s did not listen: %r" % (word, line))
    return proc, int(line.split()[1])


def stop_cleanly(procs):
    """Ends every kwpeer through its input; each must exit with 0 and write only its own notes to stderr."""
    for proc in procs:
        proc.stdin.close()
        code = proc.wait(timeout=30)
        proc.errors.seek(0)
        other = [l for l in proc.errors.read().decode(errors="replace").splitlines() if not l.startswith("kwpeer: ")]
        if code != 0 or other:
            raise Failed("kwpeer %s exited with %s, stderr: %s" % (proc.args[2:], code, "\n".join(other[:40])))


def rss_kib(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    return 0


def fds(pid):
    return len(os.listdir("/proc/%d/fd" % pid))


def alive(proc):
    if proc.poll() is not None:
        raise Failed("kwpeer ended with %s" % proc.returncode)


def tcp_served_ms(port):
    start = time.monotonic()
    with socket.create_connection(("127.0.0.1", port), timeout=SOCKET_TIMEOUT_S) as s:
        s.sendall(b"fresh client")
        got = b""
        while len(got) < 12:
            chunk = s.recv(64)
            if not chunk:
                break
            got += chunk
    if got != b"fresh client":
        raise Failed("fresh TCP client got %r" % got)
    return (time.monotonic() - start) * 1000


def udp_served_ms(port):
    start = time.monotonic()
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.settimeout(SOCKET_TIMEOUT_S)
        s.sendto(b"fresh datagram", ("127.0.0.1", port))
        got, _ = s.recvfrom(70000)
    if got != b"fresh datagram":
        raise Failed("fresh UDP client got %r" % got)
    return (time.monotonic() - start) * 1000


def check(name, proc, port, base, served, rss_growth):
    alive(proc)
    ms = served(port)
    rss, nfd = rss_kib(proc.pid), fds(proc.pid)
    print("STEP %s served_ms=%.1f rss_kib=%d fds=%d" % (name, ms, rss, nfd), flush=True)
    if rss - base[0] > rss_growth:
        raise Failed("%s: memory grew by %d KiB" % (name, rss - base[0]))
    if nfd - base[1] > FD_GROWTH:
        raise Failed("%s: descriptors grew by %d" % (name, nfd - base[1]))


def random_bytes(port, rng):
    conns = []
    for _ in range(16):
        payload = rng.randbytes(64 * 1024)
        s = socket.create_connection(("127.0.0.1", port), timeout=SOCKET_TIMEOUT_S)
        conns.append((s, payload, bytearray()))
    for s, payload, _ in conns:
        s.setblocking(False)
    pending = {s: [payload, 0, got] for s, payload, got in conns}
    # Bounded by progress, not by a total: the echo may be slow on a loaded machine, but never stuck.
    moved = time.monotonic()
    while pending and time.monotonic() - moved < STALL_S:
        writers = [s for s, (p, off, _) in pending.items() if off < len(p)]
        readable, writable, _ = select.select(list(pending), writers, [], 0.2)
        for s in writable:
            entry = pending[s]
            try:
                entry[1] += s.send(entry[0][entry[1]:entry[1] + 65536])
                moved = time.monotonic()
            except BlockingIOError:
                pass
        for s in readable:
            entry = pending[s]
            chunk = s.recv(65536)
            moved = time.monotonic()
            if not chunk:
                raise Failed("random bytes: connection closed early")
            entry[2] += chunk
            if len(entry[2]) >= len(entry[0]):
                if bytes(entry[2]) != entry[0]:
                    raise Failed("random bytes: echo differs")
                s.close()
                del pending[s]
    if pending:
        raise Failed("random bytes: %d echoes incomplete, nothing moved for %d s" % (len(pending), STALL_S))


def fast_connect_close(port):
    for i in range(600):
        s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
        if i % 2:
            # Reset instead of an orderly close.
            s.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, b"\x01\x00\x00\x00\x00\x00\x00\x00")
        s.settimeout(SOCKET_TIMEOUT_S)
        s.connect(("127.0.0.1", port))
        if i % 3 == 0:
            s.send(b"x" * 100)
        s.close()


def burst(port, proc, base):
    """100 MB without reading a reply; the peer may close us. Returns the peak memory seen."""
    s = socket.create_connection(("127.0.0.1", port), timeout=SOCKET_TIMEOUT_S)
    s.setblocking(False)
    block = b"\xa5" * (1 << 20)
    sent, peak = 0, 0
    deadline = time.monotonic() + 6
    while sent < 100 * (1 << 20) and time.monotonic() < deadline:
        try:
            sent += s.send(block)
        except BlockingIOError:
            select.select([], [s], [], 0.05)
        except (BrokenPipeError, ConnectionResetError):
            break
        peak = max(peak, rss_kib(proc.pid))
    s.close()
    if peak - base[0] > TCP_RSS_GROWTH_KIB:
        raise Failed("burst: memory grew by %d KiB" % (peak - base[0]))
    return sent, peak


def udp_edges(port):
    with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
        s.sendto(b"", ("127.0.0.1", port))
        s.sendto(b"\x00" * 65507, ("127.0.0.1", port))
        s.sendto(b"after", ("127.0.0.1", port))
        s.settimeout(SOCKET_TIMEOUT_S)
        # The empty one may come back empty; the one too large for the peer's buffer is dropped.
        while True:
            got, _ = s.recvfrom(70000)
            if got == b"after":
                break
            if got not in (b"", b"\x00" * 65507):
                raise Failed("UDP edges: got %d bytes" % len(got))


def udp_rx_queue(port):
    """Bytes waiting in the listener's receive queue, from /proc/net/udp."""
    want = "0100007F:%04X" % port
    with open("/proc/net/udp") as f:
        for line in f:
            fields = line.split()
            if len(fields) > 4 and fields[1] == want:
                return int(fields[4].split(":")[1], 16)
    return 0


def udp_sources(port, count):
    """One datagram from each of count sources (loopback addresses and ports of their own), paced so that they
    arrive rather than overflow the listener's receive queue."""
    sent = 0
    deadline = time.monotonic() + 12
    host = 2
    while sent < count and time.monotonic() < deadline and host < 250:
        addr = "127.0.0.%d" % host
        host += 1
        for src_port in range(20000, 40000):
            if sent >= count:
                break
            with socket.socket(socket.AF_INET, socket.SOCK_DGRAM) as s:
                try:
                    s.bind((addr, src_port))
                except OSError:
                    continue
                s.sendto(b"one", ("127.0.0.1", port))
            sent += 1
            if sent % 100 == 0:
                while udp_rx_queue(port) > 64 * 1024 and time.monotonic() < deadline:
                    time.sleep(0.002)
    return sent


def main():
    global TCP_RSS_GROWTH_KIB, UDP_RSS_GROWTH_KIB
    kwpeer = sys.argv[1]
    if sanitized(kwpeer):
        TCP_RSS_GROWTH_KIB *= 2
        UDP_RSS_GROWTH_KIB *= 2
    sources = int(sys.argv[2]) if len(sys.argv) > 2 else 200000
    rng = random.Random(11)
    tcp, tcp_port = start_peer(kwpeer, "1")
    udp, udp_port = start_peer(kwpeer, "2")
    procs = [tcp, udp]
    keep = []
    try:
        tcp_served_ms(tcp_port)
        udp_served_ms(udp_port)
        tcp_base = (rss_kib(tcp.pid), fds(tcp.pid))
        udp_base = (rss_kib(udp.pid), fds(udp.pid))
        print("BASE tcp_rss_kib=%d tcp_fds=%d udp_rss_kib=%d udp_fds=%d" % (tcp_base + udp_base), flush=True)

        for _ in range(40):
            keep.append(socket.create_connection(("127.0.0.1", tcp_port), timeout=SOCKET_TIMEOUT_S))
        check("idle", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)
        for _ in range(20):
            s = socket.create_connection(("127.0.0.1", tcp_port), timeout=SOCKET_TIMEOUT_S)
            s.sendall(rng.randbytes(1024))
            s.shutdown(socket.SHUT_WR)
            keep.append(s)
        check("half-closed", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)
        random_bytes(tcp_port, rng)
        check("random-bytes", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)
        fast_connect_close(tcp_port)
        check("connect-close", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)
        sent, peak = burst(tcp_port, tcp, tcp_base)
        print("BURST sent=%d peak_rss_kib=%d" % (sent, peak), flush=True)
        check("burst", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)

        udp_edges(udp_port)
        check("udp-edges", udp, udp_port, udp_base, udp_served_ms, UDP_RSS_GROWTH_KIB)
        # A sink answers nothing (an echo to a closed source would end its transport) and keeps every peer.
        sink, sink_port = start_peer(kwpeer, "2", "sink")
        procs.append(sink)
        sink_base = rss_kib(sink.pid)
        n = udp_sources(sink_port, sources)
        time.sleep(0.5)
        alive(sink)
        rss = rss_kib(sink.pid)
        print("UDP-SOURCES sent=%d rss_kib=%d base_rss_kib=%d" % (n, rss, sink_base), flush=True)
        if rss - sink_base > UDP_RSS_GROWTH_KIB:
            raise Failed("udp sources: memory grew by %d KiB" % (rss - sink_base))
        check("udp-sources", udp, udp_port, udp_base, udp_served_ms, UDP_RSS_GROWTH_KIB)
        check("end", tcp, tcp_port, tcp_base, tcp_served_ms, TCP_RSS_GROWTH_KIB)
        for s in keep:
            s.close()
        stop_cleanly(procs)
        print("RESULT ok", flush=True)
        return 0
    except (Failed, OSError) as e:
        print("RESULT FAIL %s" % e, flush=True)
        return 1
    finally:
        for s in keep:
            s.close()
        for proc in procs:
            try:
                proc.stdin.close()
                proc.wait(timeout=10)
            except Exception:
                proc.kill()


if __name__ == "__main__":
    sys.exit(main())
