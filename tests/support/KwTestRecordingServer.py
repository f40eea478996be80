#!/usr/bin/env python3
"""An HTTP/1.1 server for tests that records every request exactly as it came and answers from a script.

usage: KwTestRecordingServer.py <log.jsonl> <script.json>

Listens on 127.0.0.1, port 0, and prints "port N" once it listens. Each request is appended to the log as one JSON
line: method, target (raw), version, headers ([name, value] pairs in order, raw), body (latin-1 text), raw (the
whole request, base64), connection (a number per accepted connection); and the whole request's bytes go to
"<log>.<n>.raw" (n from 1). Both are written before the answer.

The script is read again for every request, so a test may change it between requests:
  {"routes": {"/path": ANSWER, "/prefix*": ANSWER}, "default": ANSWER}
A route matches the target's path (the part before "?"); "*" at its end matches any rest. No route: the default,
else 404. ANSWER is an object, or a list of objects answered in turn (the last one repeats):
  status (200), reason, headers ([[name, value]]), body (latin-1 text) or body_b64 or body_file (a path),
  mode: "plain" (Content-Length), "chunked" (chunks of `chunk` bytes, 1000 by default), "slow" (pieces of `piece`
        bytes, `delay_ms` apart, Content-Length sent first), "silent" (never answers; the connection stays open),
        "close" (closes without an answer),
  auth: {"user", "password", "realm", "proxy"}: without these Basic credentials the answer is a 401 with
        WWW-Authenticate (407 with Proxy-Authenticate when "proxy" is true), with them the answer above.
"""
import base64
import json
import os
import signal
import socketserver
import sys
import threading
import time

LOG_LOCK = threading.Lock()
IN_FLIGHT = [0]  # answers being sent to recorded requests, under LOG_LOCK
COUNT_LOCK = threading.Lock()
COUNTS = {}
CONNECTIONS = [0]
MAX_HEAD = 1 << 20
MAX_BODY = 256 << 20


def load_script(path):
    try:
        with open(path, encoding="utf-8") as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


def pick(script, path):
    routes = script.get("routes", {})
    key = None
    if path in routes:
        key = path
    else:
        for name in sorted(routes, key=len, reverse=True):
            if name.endswith("*") and path.startswith(name[:-1]):
                key = name
                break
    answer = routes[key] if key is not None else script.get("default", {"status": 404, "body": "not found"})
    if isinstance(answer, list):
        with COUNT_LOCK:
            n = COUNTS.get(key, 0)
            COUNTS[key] = n + 1
        answer = answer[min(n, len(answer) - 1)] if answer else {}
    return answer


def body_of(answer):
    if "body_b64" in answer:
        return base64.b64decode(answer["body_b64"])
    if "body_file" in answer:
        with open(answer["body_file"], "rb") as f:
            return f.read()
    return answer.get("body", "").encode("latin-1")


class Handler(socketserver.BaseRequestHandler):
    def setup(self):
        with COUNT_LOCK:
            CONNECTIONS[0] += 1
            self.connection_id = CONNECTIONS[0]
        self.pending = b""

    def read_until(self, marker):
        while marker not in self.pending:
            if len(self.pending) > MAX_HEAD:
                return None
            data = self.request.recv(65536)
            if not data:
                return None
            self.pending += data
        head, _, self.pending = self.pending.partition(marker)
        return head + marker

    def read_exact(self, n):
        while len(self.pending) < n:
            data = self.request.recv(min(65536, n - len(self.pending)))
            if not data:
                return None
            self.pending += data
        out, self.pending = self.pending[:n], self.pending[n:]
        return out

    def read_chunked(self):
        body, raw = b"", b""
        while True:
            line = self.read_until(b"\r\n")
            if line is None:
                return None, None
            raw += line
            size = int(line.split(b";")[0].strip() or b"0", 16)
            if size == 0:
                trailer = self.read_until(b"\r\n")
                return body, raw + (trailer or b"")
            data = self.read_exact(size + 2)
            if data is None or len(body) + size > MAX_BODY:
                return None, None
            body += data[:size]
            raw += data

    def handle(self):
        while True:
            head = self.read_until(b"\r\n\r\n")
            if head is None:
                return
            lines = head[:-4].split(b"\r\n")
            parts = lines[0].split(b" ")
            method = parts[0].decode("latin-1")
            target = parts[1].decode("latin-1") if len(parts) > 1 else ""
            version = parts[2].decode("latin-1") if len(parts) > 2 else ""
            headers = []
            for line in lines[1:]:
                name, _, value = line.partition(b":")
                headers.append([name.decode("latin-1"), value.strip().decode("latin-1")])
            lower = {n.lower(): v for n, v in headers}
            raw = head
            if lower.get("transfer-encoding", "").lower() == "chunked":
                body, raw_body = self.read_chunked()
                if body is None:
                    return
                raw += raw_body
            else:
                length = int(lower.get("content-length", "0") or 0)
                if length < 0 or length > MAX_BODY:
                    return
                body = self.read_exact(length)
                if body is None:
                    return
                raw += body
            record = {"method": method, "target": target, "version": version, "headers": headers,
                      "body": body.decode("latin-1"), "raw": base64.b64encode(raw).decode("ascii"),
                      "connection": self.connection_id}
            answer = pick(load_script(self.server.script_path), target.split("?")[0])
            # A plain or chunked answer to a recorded request is in flight until sent: a test that stops the server
            # once it saw the request must not cut it off, or the client takes it for a failure and tries again
            # later, perhaps at another test's server on the same port.
            counted = answer.get("mode", "plain") in ("plain", "chunked")
            with LOG_LOCK:
                self.server.requests += 1
                # Whole or not at all: a test reading the requests while this one is written must not see it cut.
                name = "%s.%d.raw" % (self.server.log_path, self.server.requests)
                with open(name + ".part", "wb") as f:
                    f.write(raw)
                os.rename(name + ".part", name)
                with open(self.server.log_path, "a", encoding="utf-8") as f:
                    f.write(json.dumps(record) + "\n")
                if counted:
                    IN_FLIGHT[0] += 1
            try:
                answered = self.answer(answer, lower)
            finally:
                if counted:
                    with LOG_LOCK:
                        IN_FLIGHT[0] -= 1
            if not answered:
                return
            if lower.get("connection", "").lower() == "close" or version == "HTTP/1.0":
                return

    def answer(self, answer, lower):
        mode = answer.get("mode", "plain")
        if mode == "silent":
            while self.request.recv(65536):
                pass
            return False
        if mode == "close":
            return False
        status, extra = answer.get("status", 200), list(answer.get("headers", []))
        body = body_of(answer)
        auth = answer.get("auth")
        if auth:
            proxy = auth.get("proxy", False)
            want = "Basic " + base64.b64encode(("%s:%s" % (auth.get("user", ""), auth.get("password", "")))
                                               .encode("latin-1")).decode("ascii")
            given = lower.get("proxy-authorization" if proxy else "authorization", "")
            if given != want:
                status, mode, body = (407 if proxy else 401), "plain", b"authentication needed"
                extra = [["Proxy-Authenticate" if proxy else "WWW-Authenticate",
                          'Basic realm="%s"' % auth.get("realm", "kw")]]
        reason = answer.get("reason", {200: "OK", 401: "Unauthorized", 404: "Not Found", 407:
                                       "Proxy Authentication Required", 500: "Internal Server Error"}.get(status, "X"))
        out = ("HTTP/1.1 %d %s\r\n" % (status, reason)).encode("latin-1")
        for name, value in extra:
            out += ("%s: %s\r\n" % (name, value)).encode("latin-1")
        if mode == "chunked":
            out += b"Transfer-Encoding: chunked\r\n\r\n"
            step = max(1, int(answer.get("chunk", 1000)))
            for i in range(0, len(body), step):
                piece = body[i:i + step]
                out += b"%x\r\n" % len(piece) + piece + b"\r\n"
            self.request.sendall(out + b"0\r\n\r\n")
            return True
        out += b"Content-Length: %d\r\n\r\n" % len(body)
        if mode == "slow":
            self.request.sendall(out)
            step, delay = max(1, int(answer.get("piece", 1))), answer.get("delay_ms", 100) / 1000.0
            for i in range(0, len(body), step):
                time.sleep(delay)
                self.request.sendall(body[i:i + step])
            return True
        self.request.sendall(out + body)
        return True


class Server(socketserver.ThreadingMixIn, socketserver.TCPServer):
    daemon_threads = True
    allow_reuse_address = True


# Stopping (SIGTERM) lets the answers in flight go out first, for at most 0.8 s (the test's stop waits 1 s).
def stop_after_answers(signum, frame):
    def finish():
        deadline = time.monotonic() + 0.8
        while time.monotonic() < deadline:
            with LOG_LOCK:
                if IN_FLIGHT[0] == 0:
                    break
            time.sleep(0.005)
        os._exit(0)
    threading.Thread(target=finish, daemon=True).start()


def main(argv):
    if len(argv) != 3:
        print(__doc__)
        return 2
    signal.signal(signal.SIGTERM, stop_after_answers)
    server = Server(("127.0.0.1", 0), Handler)
    server.log_path, server.script_path, server.requests = argv[1], argv[2], 0
    open(server.log_path, "a").close()
    print("port %d" % server.server_address[1], flush=True)
    server.serve_forever()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
