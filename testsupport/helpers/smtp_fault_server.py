"""A scripted SMTP server that misbehaves in one chosen way, for the mail
client's failure tests. Serves one connection on 127.0.0.1, prints its port
first, writes every line it receives to LOG, and ends when its standard input
closes (every wait is bounded).

  smtp_fault_server.py SCENARIO LOG

Scenarios change one reply of an otherwise willing server (see SCENARIOS).
"""
import base64
import socket
import sys
import threading
import time

EHLO = "250-fault.test\r\n250-AUTH LOGIN\r\n250 STARTTLS"
LONG_EHLO = "\r\n".join(["250-" + "x" * 96] * 110 + ["250 end"])


class Drip(str):
    """A reply sent one byte at a time, DRIP_PAUSE apart: each byte comes
    soon, the whole reply late."""


DRIP_PAUSE = 0.25

# A reply of None sends nothing.
SCENARIOS = {
    "greeting554": {"greeting": "554 not today"},
    "silence": {"greeting": None},
    "ehlo500": {"EHLO": "500 what"},
    "nostarttls": {"EHLO": "250-fault.test\r\n250 AUTH LOGIN"},
    "starttls454": {"STARTTLS": "454 TLS not available"},
    "starttlsplain": {"plain-after-starttls": True},
    "unknownauth": {"EHLO": "250-fault.test\r\n250 AUTH XOAUTH2 GSSAPI"},
    "login535": {"PASS": "535 bad credentials"},
    "plain535": {"EHLO": "250-fault.test\r\n250 AUTH=PLAIN", "AUTH PLAIN": "535 bad credentials"},
    "auth530": {"AUTH LOGIN": "530 must issue STARTTLS first"},
    "rcpt550": {"RCPT": "550 no such user"},
    "final554": {"END": "554 rejected"},
    "longreply": {"EHLO": LONG_EHLO},
    "closeafterehlo": {"EHLO": "250 fault.test", "close-after-ehlo": True},
    "dripehlo": {"EHLO": Drip("250 fault.test")},
    "mail2200": {"MAIL": "2200 ok"},
    "mail22": {"MAIL": "22"},
    "mailabc": {"MAIL": "abc"},
    "digestnononce": {"EHLO": "250-fault.test\r\n250 AUTH DIGEST-MD5",
                      "AUTH DIGEST-MD5": "334 " + base64.b64encode(b'realm="x",qop="auth"').decode()},
}


class Conversation:
    def __init__(self, connection, scenario, log):
        self.connection = connection
        self.reader = connection.makefile("rb")
        self.scenario = scenario
        self.log = log
        self.state = None

    def reply(self, key, default):
        return self.scenario.get(key, default)

    def send(self, text):
        if isinstance(text, Drip):
            for byte in (text + "\r\n").encode():
                time.sleep(DRIP_PAUSE)
                self.connection.sendall(bytes([byte]))
        elif text is not None:
            self.connection.sendall((text + "\r\n").encode())

    def answer(self, line):
        upper = line.upper()
        if self.state == "data":
            if line == ".":
                self.state = None
                return self.reply("END", "250 queued")
            return None
        if self.state == "login-user":
            self.state = "login-password"
            return self.reply("USER", "334 UGFzc3dvcmQ6")
        if self.state == "login-password":
            self.state = None
            return self.reply("PASS", "235 welcome")
        if upper.startswith("EHLO"):
            return self.reply("EHLO", EHLO)
        if upper == "AUTH LOGIN":
            text = self.reply("AUTH LOGIN", "334 VXNlcm5hbWU6")
            self.state = "login-user" if text.startswith("334") else None
            return text
        if upper.startswith("AUTH "):
            return self.reply(line.split(" ")[0].upper() + " " + line.split(" ")[1].upper(), "504 unknown")
        if upper == "STARTTLS":
            return self.reply("STARTTLS", "220 go ahead")
        if upper.startswith("MAIL"):
            return self.reply("MAIL", "250 ok")
        if upper.startswith("RCPT"):
            return self.reply("RCPT", "250 ok")
        if upper == "DATA":
            text = self.reply("DATA", "354 go ahead")
            self.state = "data" if text.startswith("354") else None
            return text
        if upper == "QUIT":
            return "221 bye"
        return "500 unknown command"

    def run(self):
        self.send(self.reply("greeting", "220 fault.test ready"))
        for raw in self.reader:
            line = raw.decode("latin-1").rstrip("\r\n")
            if self.state != "data":
                self.log.write(line + "\n")
                self.log.flush()
            text = self.answer(line)
            self.send(text)
            if line.upper() == "QUIT":
                return
            if line.upper().startswith("EHLO") and self.scenario.get("close-after-ehlo"):
                self.connection.shutdown(socket.SHUT_WR)
            if line.upper() == "STARTTLS" and self.scenario.get("plain-after-starttls"):
                self.reader.read1(4096)  # the client's hello
                self.send("554 this is no TLS")


def main():
    scenario = SCENARIOS[sys.argv[1]]
    log = open(sys.argv[2], "w")
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    listener.settimeout(30)
    print(listener.getsockname()[1], flush=True)

    def serve():
        try:
            connection, _ = listener.accept()
        except OSError:
            return
        connection.settimeout(30)
        with connection:
            try:
                Conversation(connection, scenario, log).run()
            except OSError:
                pass

    thread = threading.Thread(target=serve, daemon=True)
    thread.start()
    sys.stdin.read()
    try:
        listener.shutdown(socket.SHUT_RDWR)  # wakes an accept still waiting
    except OSError:
        pass
    thread.join(35)
    log.close()


if __name__ == "__main__":
    main()
