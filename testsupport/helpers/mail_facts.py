"""Reads a mail back with Python's email package and prints what the mail
client's tests compare, one "name: value" line each:

  mail_facts.py MAIL [ATTACHMENT]
  mail_facts.py --addresses MAIL


headers (names in order), from, to, cc, subject (RFC 2047 words decoded),
x-mailer, x-priority, content-type, boundary, text (the decoded text part,
as Python's repr), and for the attachment: its type, file name, whether its
decoded bytes equal ATTACHMENT (for the part of its file name), its number of base64 lines and the longest.
Folded header lines are joined again first.

With --addresses, prints every address of the From, To and Cc fields as
email.utils.getaddresses reads them, one "FIELD<TAB>NAME<TAB>ADDRESS" line
each, the name decoded.
"""
import email
import email.header
import email.utils
import os
import re
import sys


def unfolded(value):
    return re.sub(r"\r?\n(?=[ \t])", "", value)


def decoded(value):
    if value is None:
        return None
    return str(email.header.make_header(email.header.decode_header(unfolded(value))))


def print_addresses(message):
    for field in ("From", "To", "Cc"):
        values = [unfolded(value) for value in message.get_all(field, [])]
        for name, address in email.utils.getaddresses(values):
            print("%s\t%s\t%s" % (field, decoded(name), address))


def main():
    addresses = sys.argv[1] == "--addresses"
    with open(sys.argv[2 if addresses else 1], "rb") as source:
        raw = source.read()
    message = email.message_from_bytes(raw)
    if addresses:
        print_addresses(message)
        return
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
