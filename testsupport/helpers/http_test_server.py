"""A loopback HTTP server for the HTTP client and downloader tests.

Listens on 127.0.0.1 on a port the system chooses, prints that port on one
line, and serves until its standard input closes. Given a certificate file
and a key file as arguments, it speaks TLS with them. Routes:

  /echo...            200, the request as received (request line, headers,
                      empty line, body) as text/plain
  /data?size=N        N bytes of the pattern (i * 7 + 3) % 251; with
                      &nolength no Content-Length (the body ends when the
                      connection closes)
  /xml                text/xml; charset=UTF-8
  /attach?name=...    an attachment: &type= the Content-Type (text/plain),
                      &header= the spelling of the disposition header
                      (Content-disposition), &body= the body (attached)
  /notype             a body and an attachment name, but no Content-Type
  /missing            404 with an HTML body
  /redirect           302 to /echo/redirected, with a body of its own
  /informational      a 100 Continue block before the real answer
  /raw                a status line and headers written byte for byte
  /hang               never answers
"""

import http.server
import os
import ssl
import sys
import threading
import urllib.parse

PATTERN = bytes((i * 7 + 3) % 251 for i in range(251))
RELEASE = threading.Event()


def pattern(size):
    return (PATTERN * (size // len(PATTERN) + 1))[:size]


class Handler(http.server.BaseHTTPRequestHandler):
    # HTTP/1.0: every connection closes after its answer, so an answer
    # without Content-Length ends with the connection.
    protocol_version = "HTTP/1.0"

    def log_message(self, *args):
        pass

    def answer(self, status, body, headers):
        self.send_response(status)
        for name, value in headers:
            self.send_header(name, value)
        self.end_headers()
        self.wfile.write(body)

    def dispatch(self):
        url = urllib.parse.urlsplit(self.path)
        query = urllib.parse.parse_qs(url.query, keep_blank_values=True)
        arg = lambda name, default: query.get(name, [default])[0]
        route = url.path.split("/")[1]
        if route == "echo":
            length = int(self.headers.get("Content-Length", "0"))
            text = self.raw_requestline.decode("latin-1")
            text += "".join("%s: %s\r\n" % item for item in self.headers.items()) + "\r\n"
            body = text.encode("latin-1") + self.rfile.read(length)
            self.answer(200, body, [("Content-Type", "text/plain"), ("Content-Length", str(len(body)))])
        elif route == "data":
            body = pattern(int(arg("size", "0")))
            headers = [("Content-Type", "application/octet-stream")]
            if "nolength" not in query:
                headers.append(("Content-Length", str(len(body))))
            self.answer(200, body, headers)
        elif route == "xml":
            body = b"<doc/>"
            self.answer(200, body, [("Content-Type", "text/xml; charset=UTF-8"), ("Content-Length", str(len(body)))])
        elif route == "attach":
            body = arg("body", "attached").encode("utf-8")
            self.answer(200, body, [
                ("Content-Type", arg("type", "text/plain")),
                (arg("header", "Content-disposition"), "attachment; filename=" + arg("name", "")),
                ("Content-Length", str(len(body)))])
        elif route == "notype":
            self.answer(200, b"untyped", [("Content-disposition", "attachment; filename=untyped.txt")])
        elif route == "missing":
            body = b"<h1>gone</h1>"
            self.answer(404, body, [("Content-Type", "text/html"), ("Content-Length", str(len(body)))])
        elif route == "redirect":
            self.answer(302, b"moved", [("Location", "/echo/redirected"), ("X-Hop", "first"), ("Content-Length", "5")])
        elif route == "informational":
            self.wfile.write(b"HTTP/1.1 100 Continue\r\nX-Early: yes\r\n\r\n"
                             b"HTTP/1.1 200 OK\r\nX-Final: yes\r\nContent-Length: 2\r\n\r\nok")
        elif route == "raw":
            self.wfile.write(b"HTTP/1.1 299 Custom Reason Phrase\r\nX-Colon: a: b\r\nX-NoSpace:value\r\n"
                             b"Content-Length: 4\r\n\r\nbody")
        elif route == "hang":
            RELEASE.wait(30)
        else:
            self.answer(400, b"", [("Content-Length", "0")])

    do_GET = do_HEAD = do_POST = do_PUT = do_DELETE = do_PATCH = dispatch


def exit_when_stdin_closes():
    sys.stdin.buffer.read()
    RELEASE.set()
    os._exit(0)


if __name__ == "__main__":
    server = http.server.ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if len(sys.argv) > 2:
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(sys.argv[1], sys.argv[2])
        server.socket = context.wrap_socket(server.socket, server_side=True)
    threading.Thread(target=exit_when_stdin_closes, daemon=True).start()
    print(server.server_address[1], flush=True)
    server.serve_forever()
