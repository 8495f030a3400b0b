"""A stand-in peer for the share tests: answers every request with one
status and no body, and appends "METHOD PATH File-Name BYTES" to a log for
each request, after reading its whole body.

  peer_status_server.py --status 404 --log FILE

Listens on 127.0.0.1 on a port the system chooses, prints that port on one
line, and serves until its standard input closes.
"""
import argparse
import http.server
import os
import sys
import threading


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--status", type=int, default=404)
    parser.add_argument("--log", required=True)
    options = parser.parse_args()
    lock = threading.Lock()

    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.0"

        def log_message(self, *args):
            pass

        def dispatch(self):
            body = self.rfile.read(int(self.headers.get("Content-Length", "0")))
            with lock, open(options.log, "a") as log:
                log.write("%s %s %s %d\n" % (self.command, self.path, self.headers.get("File-Name", "-"), len(body)))
            self.send_response(options.status)
            self.send_header("Content-Length", "0")
            self.end_headers()

        do_GET = do_POST = do_PUT = dispatch

    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True

    def exit_when_stdin_closes():
        sys.stdin.buffer.read()
        os._exit(0)

    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
