"""A stand-in for the collaboration manager's loopback interface, for the
collaboration-manager client tests.

Usage: fake_collaboration_manager.py LOG [--running-from N] [--body ROUTE=TEXT]
       [--status ROUTE=CODE] ...

Listens on 127.0.0.1 on a port the system chooses, prints that port on one
line, and serves until its standard input closes. Each request adds one line
to LOG: the decoded path, then a tab and name=value for each query variable
in order, decoded (a "+" stays a "+"). Routes:

  /IsRunning       "Yes" from the N-th request on (N defaults to 1; 0: never),
                   "No" before
  /LockForm, /UnlockForm, /Import, /FavoriteForms
                   200 and "Yes", unless --body or --status says otherwise
  /Hang            never answers
  /WaitPolls?n=K   answers "Yes" once /IsRunning has been asked K times
                   (not logged)
  /Start           "Yes" from the next /IsRunning on; answers the number of
                   /IsRunning requests so far (not logged)
"""

import http.server
import os
import sys
import threading
import urllib.parse

LOCK = threading.Condition()
POLLS = [0]
RELEASE = threading.Event()
SETTINGS = {"running_from": 1, "bodies": {}, "statuses": {}, "log": None}


def record(path, pairs):
    with LOCK:
        with open(SETTINGS["log"], "a", encoding="utf-8") as log:
            log.write("\t".join([path] + ["%s=%s" % pair for pair in pairs]) + "\n")


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, text):
        body = text.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def do_GET(self):
        raw_path, _, raw_query = self.path.partition("?")
        path = urllib.parse.unquote(raw_path, errors="strict")
        pairs = []
        for item in raw_query.split("&") if raw_query else []:
            name, _, value = item.partition("=")
            pairs.append((urllib.parse.unquote(name), urllib.parse.unquote(value, errors="strict")))
        if path == "/WaitPolls":
            wanted = int(dict(pairs).get("n", "1"))
            with LOCK:
                LOCK.wait_for(lambda: POLLS[0] >= wanted, timeout=60)
            self.answer(200, "Yes")
            return
        if path == "/Start":
            with LOCK:
                SETTINGS["running_from"] = POLLS[0] + 1
                count = POLLS[0]
            self.answer(200, str(count))
            return
        record(path, pairs)
        if path == "/Hang":
            RELEASE.wait(60)
            return
        if path == "/IsRunning":
            with LOCK:
                POLLS[0] += 1
                count = POLLS[0]
                LOCK.notify_all()
            start = SETTINGS["running_from"]
            self.answer(200, "Yes" if start and count >= start else "No")
            return
        route = path.lstrip("/")
        self.answer(SETTINGS["statuses"].get(route, 200), SETTINGS["bodies"].get(route, "Yes"))


def exit_when_stdin_closes():
    sys.stdin.buffer.read()
    RELEASE.set()
    os._exit(0)


def parse_arguments(arguments):
    SETTINGS["log"] = arguments[0]
    rest = arguments[1:]
    for option, value in zip(rest[::2], rest[1::2]):
        if option == "--running-from":
            SETTINGS["running_from"] = int(value)
        elif option == "--body":
            route, _, text = value.partition("=")
            SETTINGS["bodies"][route] = text
        elif option == "--status":
            route, _, code = value.partition("=")
            SETTINGS["statuses"][route] = int(code)


if __name__ == "__main__":
    parse_arguments(sys.argv[1:])
    open(SETTINGS["log"], "a").close()
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()
