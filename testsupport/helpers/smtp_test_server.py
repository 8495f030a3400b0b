"""An SMTP server for the mail client's tests, on aiosmtpd (run it with the
distribution's /usr/bin/python3, which has the module).

Prints its port, then serves on 127.0.0.1 until its standard input closes.
Every message received is written to OUT/mail-N.eml (the bytes as sent) with
OUT/mail-N.json (envelope sender, recipients, authentication mechanism used).

  --security plain|starttls|ssl   none, STARTTLS required, TLS from the start
  --cert FILE --key FILE          the server's certificate (starttls, ssl)
  --mechanisms LOGIN,PLAIN,...    AUTH mechanisms offered (LOGIN, PLAIN,
                                  CRAM-MD5, DIGEST-MD5); none: AUTH is not
                                  offered before TLS
  --login NAME --password TEXT    the one account
  --log FILE                      appends "mail N" to FILE for every message,
                                  so that a test can order it among what
                                  other servers append there
"""
import argparse
import asyncio
import base64
import hashlib
import hmac
import json
import logging
import os
import re
import ssl
import sys

from aiosmtpd.smtp import MISSING, SMTP, AuthResult

DIGEST_REALM = "elwood.innosoft.com"
DIGEST_NONCE = "OA6MG9tEQGm2hh"


def md5(data):
    return hashlib.md5(data).digest()


def md5hex(data):
    return hashlib.md5(data).hexdigest()


class Handler:
    def __init__(self, options):
        self.options = options
        self.count = 0
        self.mechanism = None

    def accepts(self, login, password):
        return login == self.options.login.encode() and password == self.options.password.encode()

    def authenticator(self, server, session, envelope, mechanism, auth_data):
        ok = self.accepts(auth_data.login, auth_data.password)
        if ok:
            self.mechanism = mechanism
        return AuthResult(success=ok)

    async def handle_DATA(self, server, session, envelope):
        self.count += 1
        base = os.path.join(self.options.out, "mail-%d" % self.count)
        with open(base + ".eml", "wb") as out:
            out.write(envelope.original_content)
        with open(base + ".json", "w") as out:
            json.dump({"from": envelope.mail_from, "to": envelope.rcpt_tos,
                       "mechanism": self.mechanism if session.authenticated else None}, out)
        if self.options.log:
            with open(self.options.log, "a") as log:
                log.write("mail %d\n" % self.count)
        return "250 OK"

    async def auth_CRAM__MD5(self, server, args):
        challenge = b"<1896.697170952@postoffice.example.net>"
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False)
        login, _, digest = answer.rpartition(b" ")
        expected = hmac.new(self.options.password.encode(), challenge, hashlib.md5).hexdigest()
        ok = login == self.options.login.encode() and digest.decode() == expected
        if ok:
            self.mechanism = "CRAM-MD5"
        return AuthResult(success=ok)

    async def auth_DIGEST__MD5(self, server, args):
        challenge = 'realm="%s",nonce="%s",qop="auth",charset=utf-8,algorithm=md5-sess' % (
            DIGEST_REALM, DIGEST_NONCE)
        answer = await server.challenge_auth(challenge)
        if answer is MISSING:
            return AuthResult(success=False)
        fields = {m.group(1): m.group(3) if m.group(3) is not None else m.group(4)
                  for m in re.finditer(r'([\w-]+)=("([^"]*)"|([^,]*))', answer.decode())}
        uri = "smtp/127.0.0.1"
        a1 = md5(("%s:%s:%s" % (self.options.login, DIGEST_REALM, self.options.password)).encode()) + \
            (":%s:%s" % (DIGEST_NONCE, fields.get("cnonce", ""))).encode()
        tail = ":%s:%s:%s:auth:" % (DIGEST_NONCE, fields.get("nc", ""), fields.get("cnonce", ""))
        expected = md5hex((md5hex(a1) + tail + md5hex(("AUTHENTICATE:" + uri).encode())).encode())
        if fields.get("username") != self.options.login or fields.get("digest-uri") != uri or \
                fields.get("response") != expected or fields.get("realm") != DIGEST_REALM:
            return AuthResult(success=False)
        rspauth = md5hex((md5hex(a1) + tail + md5hex((":" + uri).encode())).encode())
        if await server.challenge_auth("rspauth=" + rspauth) is MISSING:
            return AuthResult(success=False)
        self.mechanism = "DIGEST-MD5"
        return AuthResult(success=True)


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--out", required=True)
    parser.add_argument("--security", default="plain", choices=["plain", "starttls", "ssl"])
    parser.add_argument("--cert")
    parser.add_argument("--key")
    parser.add_argument("--mechanisms", default="")
    parser.add_argument("--login", default="")
    parser.add_argument("--password", default="")
    parser.add_argument("--log")
    options = parser.parse_args()
    # Refused handshakes are part of the tests; their tracebacks are noise.
    logging.getLogger("mail.log").setLevel(logging.CRITICAL)

    mechanisms = [m for m in options.mechanisms.split(",") if m]
    handler = Handler(options)
    context = None
    if options.security != "plain":
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(options.cert, options.key)
    settings = {"hostname": "smtp.test", "data_size_limit": 64 * 1024 * 1024,
                "auth_exclude_mechanism": [m for m in ("LOGIN", "PLAIN", "CRAM-MD5", "DIGEST-MD5")
                                           if m not in mechanisms]}
    if mechanisms:
        settings.update(authenticator=handler.authenticator, auth_require_tls=False)
    if options.security == "starttls":
        settings.update(tls_context=context, require_starttls=True)

    loop = asyncio.new_event_loop()
    server = loop.run_until_complete(loop.create_server(
        lambda: SMTP(handler, loop=loop, **settings), "127.0.0.1", 0,
        ssl=context if options.security == "ssl" else None))
    print(server.sockets[0].getsockname()[1], flush=True)

    def on_input():
        if not os.read(sys.stdin.fileno(), 4096):
            loop.stop()

    loop.add_reader(sys.stdin.fileno(), on_input)
    loop.run_forever()
    server.close()


if __name__ == "__main__":
    main()
