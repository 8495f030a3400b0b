"""Reads a mail back with Python's email package and prints what the mail
client's tests compare, one "name: value" line each:

  mail_facts.py MAIL [ATTACHMENT]

headers (names in order), from, to, cc, subject (RFC 2047 words decoded),
x-mailer, x-priority, content-type, boundary, text (the decoded text part,
as Python's repr), and for the attachment: its type, file name, whether its
decoded bytes equal ATTACHMENT (for the part of its file name), its number of base64 lines and the longest.
"""
import email
import email.header
import os
import sys


def decoded(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(value)))


def main():
    with open(sys.argv[1], "rb") as source:
        raw = source.read()
    message = email.message_from_bytes(raw)
    print("headers:", ",".join(message.keys()))
    for name in ("From", "To", "Cc", "Subject", "X-Mailer", "X-Priority"):
        if message[name] is not None:
            print(name.lower() + ":", decoded(message[name]))
    print("content-type:", message.get_content_type())
    print("boundary:", message.get_boundary())
    parts = list(message.walk()) if message.is_multipart() else [message]
    for part in parts:
        if part.is_multipart():
            continue
        if part.get_filename() is None:
            text = part.get_payload(decode=True).decode(part.get_content_charset() or "ascii")
            print("text:", repr(text))
            continue
        body = part.get_payload(decode=False)
        print("attachment:", part.get_content_type(), part.get_filename())
        if len(sys.argv) > 2 and part.get_filename() == os.path.basename(sys.argv[2]):
            with open(sys.argv[2], "rb") as expected:
                print("attachment-equal:", part.get_payload(decode=True) == expected.read())
        lines = body.splitlines()
        print("base64-lines:", len(lines), "longest", max([len(line) for line in lines] or [0]))


if __name__ == "__main__":
    main()
