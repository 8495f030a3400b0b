#!/usr/bin/env python3
"""Sends the bytes read from standard input to 127.0.0.1:PORT over a plain
socket and writes everything the server answers, until it closes, to
standard output.

Modes:
  whole     send the bytes, read the reply
  halfclose send the bytes, shut the sending side, read the reply
  expect    send the head (up to the empty line), read until the server's
            "100 Continue" reply, then send the body and read the reply;
            exits 3 when the server answers anything else first
  hold3     first open three connections that send only part of a request
            head and never finish it, then exchange the bytes on a fourth
  holdbody N HEX
            first open N connections that each send the request whose bytes
            are HEX in hexadecimal (a head with "Expect: 100-continue") and
            wait for the server's "100 Continue", so that the server is
            reading their bodies; then exchange the bytes on another
            connection; exits 3 when a held connection gets another answer
Every socket gives up after 20 seconds without progress (exit 2).
"""
import socket
import sys

TIMEOUT = 20


def connect(port):
    sock = socket.create_connection(("127.0.0.1", port), timeout=TIMEOUT)
    return sock


def read_all(sock):
    chunks = []
    while True:
        data = sock.recv(65536)
        if not data:
            return b"".join(chunks)
        chunks.append(data)


def read_head(sock):
    head = b""
    while b"\r\n\r\n" not in head:
        data = sock.recv(1)
        if not data:
            break
        head += data
    return head


def hold_in_body(port, count, request, held):
    for _ in range(count):
        slow = connect(port)
        held.append(slow)
        slow.sendall(request)
        interim = read_head(slow)
        if not interim.startswith(b"HTTP/1.1 100 Continue\r\n\r\n"):
            sys.stdout.buffer.write(interim)
            return False
    return True


def main():
    port = int(sys.argv[1])
    mode = sys.argv[2] if len(sys.argv) > 2 else "whole"
    request = sys.stdin.buffer.read()
    held = []
    try:
        if mode == "hold3":
            for _ in range(3):
                slow = connect(port)
                slow.sendall(b"POST /held HTTP/1.1\r\nHost: 127.0.0.1\r\n")
                held.append(slow)
        if mode == "holdbody":
            if not hold_in_body(port, int(sys.argv[3]), bytes.fromhex(sys.argv[4]), held):
                return 3
        sock = connect(port)
        if mode == "expect":
            end = request.index(b"\r\n\r\n") + 4
            sock.sendall(request[:end])
            interim = read_head(sock)
            if not interim.startswith(b"HTTP/1.1 100 Continue\r\n\r\n"):
                sys.stdout.buffer.write(interim)
                return 3
            sys.stdout.buffer.write(interim)
            sock.sendall(request[end:])
        else:
            sock.sendall(request)
        if mode == "halfclose":
            sock.shutdown(socket.SHUT_WR)
        sys.stdout.buffer.write(read_all(sock))
        return 0
    except socket.timeout:
        return 2
    finally:
        for slow in held:
            slow.close()


sys.exit(main())
