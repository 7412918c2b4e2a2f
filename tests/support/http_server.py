#!/usr/bin/env python3
"""A scripted HTTP server for the tests, bound to 127.0.0.1 on a free port.

Prints its port on the first line of standard output, then serves until it
is terminated. Routes (n, k: byte counts; ms: milliseconds):

  /bytes/n             200, n bytes of the pattern (byte i is i % 251), with a
                       length; up to 1 MiB goes out in one write with the headers
  /chunked/n/k         200, n pattern bytes in chunks of k bytes
  /empty               200 with an empty body
  /status/code         that status code, a short text body
  /redirect            302 to /bytes/10
  /slow/n/k/ms         200, n pattern bytes with a length, k at a time, ms apart
  /cut/n/k             200 announcing n bytes, k sent, then the connection closes
  /stall               reads the request and never answers
  /stall-body/n/k      200 announcing n bytes, k sent, then nothing more
  /lying/n/k           200 announcing n bytes, k sent (more than n), then the
                       connection closes
  /big-headers/n       200 with about n bytes of header lines, then "ok\n"
  /echo?...            200, the request line and headers as the body
  /peer                200, the client's port as the body: requests that show
                       the same port came over one connection
  /files/path          the file under --root (404 when there is none), sent
                       in pieces of 1 MiB so that a large one costs no memory
  /cut-file/k/path     the file under --root announced k bytes longer than it
                       is, then the connection closes

With --tls PEM (a certificate and its key in one file) it speaks HTTPS.

A request in absolute form (as a client sends it to a forward proxy,
"GET http://any.host/bytes/10 HTTP/1.1") is served as a proxy would after
fetching it: the route of its path, whatever the host. /echo shows the
request line, so a test sees that a request came through the proxy. A
CONNECT request opens a tunnel to that port of 127.0.0.1, whatever the host.
"""

import argparse
import os
import select
import socket
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

STOP = threading.Event()
ROOT = None
BLOCK = bytes(i % 251 for i in range(251 * 261))  # repeats seamlessly


def pattern(offset, length):
    out = bytearray()
    while length > 0:
        start = offset % len(BLOCK)
        piece = BLOCK[start:start + length]
        out += piece
        offset += len(piece)
        length -= len(piece)
    return bytes(out)


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, format, *args):
        pass

    def head(self, code, headers):
        reason = self.responses.get(code, ("Status",))[0]
        lines = ["HTTP/1.1 %d %s" % (code, reason)]
        lines += ["%s: %s" % (k, v) for k, v in headers]
        return ("\r\n".join(lines) + "\r\n\r\n").encode("latin-1")

    def send_whole(self, code, body, extra=()):
        headers = [("Content-Length", str(len(body))), ("Content-Type", "application/octet-stream")]
        self.wfile.write(self.head(code, list(extra) + headers) + body)

    def send_stream(self, n, first=b""):
        self.wfile.write(self.head(200, [("Content-Length", str(n))]) + first)
        sent = len(first)
        step = 1 << 20
        while sent < n:
            count = min(step, n - sent)
            self.wfile.write(pattern(sent, count))
            sent += count

    def do_CONNECT(self):
        port = int(self.path.rsplit(":", 1)[1])
        try:
            upstream = socket.create_connection(("127.0.0.1", port))
        except OSError:
            self.send_whole(502, b"no tunnel\n")
            return
        self.wfile.write(b"HTTP/1.1 200 Connection established\r\n\r\n")
        ends = [self.connection, upstream]
        while not STOP.is_set():
            readable, _, _ = select.select(ends, [], [], 0.1)
            for end in readable:
                data = end.recv(65536)
                if not data:
                    upstream.close()
                    self.close_connection = True
                    return
                (upstream if end is self.connection else self.connection).sendall(data)
        upstream.close()
        self.close_connection = True

    def do_GET(self):
        target = self.path
        if target.startswith("http://") or target.startswith("https://"):
            target = urllib.parse.urlsplit(target)._replace(scheme="", netloc="").geturl() or "/"
        route = urllib.parse.urlsplit(target).path
        parts = [p for p in route.split("/") if p]
        try:
            self.serve(parts, route)
        except (BrokenPipeError, ConnectionResetError):
            self.close_connection = True

    def serve(self, parts, route):
        name = parts[0] if parts else ""
        args = parts[1:]
        if name == "bytes":
            n = int(args[0])
            if n <= (1 << 20):
                self.send_whole(200, pattern(0, n))
            else:
                self.send_stream(n)
        elif name == "chunked":
            n, k = int(args[0]), int(args[1])
            out = bytearray(self.head(200, [("Transfer-Encoding", "chunked")]))
            sent = 0
            while sent < n:
                count = min(k, n - sent)
                out += b"%x\r\n" % count + pattern(sent, count) + b"\r\n"
                sent += count
                # A great body goes out as it is made: made whole first, its
                # headers came only after seconds on a loaded machine.
                if len(out) >= (1 << 20):
                    self.wfile.write(bytes(out))
                    out = bytearray()
            out += b"0\r\n\r\n"
            self.wfile.write(bytes(out))
        elif name == "empty":
            self.send_whole(200, b"")
        elif name == "status":
            code = int(args[0])
            self.send_whole(code, ("status %d\n" % code).encode())
        elif name == "redirect":
            self.send_whole(302, b"moved\n", [("Location", "/bytes/10")])
        elif name == "slow":
            n, k, ms = int(args[0]), int(args[1]), int(args[2])
            self.wfile.write(self.head(200, [("Content-Length", str(n))]))
            sent = 0
            while sent < n:
                time.sleep(ms / 1000.0)
                count = min(k, n - sent)
                self.wfile.write(pattern(sent, count))
                sent += count
        elif name == "cut":
            n, k = int(args[0]), int(args[1])
            self.wfile.write(self.head(200, [("Content-Length", str(n))]) + pattern(0, k))
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif name == "stall":
            STOP.wait()
            self.close_connection = True
        elif name == "stall-body":
            n, k = int(args[0]), int(args[1])
            self.wfile.write(self.head(200, [("Content-Length", str(n))]) + pattern(0, k))
            STOP.wait()
            self.close_connection = True
        elif name == "lying":
            n, k = int(args[0]), int(args[1])
            self.wfile.write(self.head(200, [("Content-Length", str(n))]) + pattern(0, k))
            self.close_connection = True
            self.connection.shutdown(socket.SHUT_RDWR)
        elif name == "big-headers":
            n = int(args[0])
            filler = "a" * 1000
            headers = [("X-Filler-%d" % i, filler) for i in range(max(1, n // 1000))]
            self.send_whole(200, b"ok\n", headers)
        elif name == "echo":
            text = self.requestline + "\r\n" + "".join("%s: %s\r\n" % (k, v) for k, v in self.headers.items())
            self.send_whole(200, text.encode("latin-1"))
        elif name == "peer":
            self.send_whole(200, str(self.client_address[1]).encode())
        elif name in ("files", "cut-file") and ROOT is not None:
            missing = int(args[0]) if name == "cut-file" else 0
            if name == "cut-file":
                args = args[1:]
            path = os.path.realpath(os.path.join(ROOT, *args))
            if not path.startswith(os.path.realpath(ROOT) + os.sep) or not os.path.isfile(path):
                self.send_whole(404, b"not found\n")
            else:
                size = os.path.getsize(path)
                head = self.head(200, [("Content-Length", str(size + missing)),
                                       ("Content-Type", "application/octet-stream")])
                with open(path, "rb") as f:
                    # The first piece goes out with the headers: a response
                    # in two writes waits for the client's delayed ACK.
                    self.wfile.write(head + f.read(1 << 20))
                    for piece in iter(lambda: f.read(1 << 20), b""):
                        self.wfile.write(piece)
                if missing:
                    self.wfile.flush()
                    self.close_connection = True
                    self.connection.shutdown(socket.SHUT_RDWR)
        else:
            self.send_whole(404, b"not found\n")


def main():
    global ROOT
    parser = argparse.ArgumentParser()
    parser.add_argument("--root", help="the directory that /files/ serves")
    parser.add_argument("--tls", help="a PEM file with the certificate and its key: serve HTTPS")
    options = parser.parse_args()
    ROOT = options.root
    server = ThreadingHTTPServer(("127.0.0.1", 0), Handler)
    server.daemon_threads = True
    if options.tls:
        import ssl

        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.load_cert_chain(options.tls)
        server.socket = context.wrap_socket(server.socket, server_side=True)
    sys.stdout.write("%d\n" % server.server_address[1])
    sys.stdout.flush()
    try:
        server.serve_forever(poll_interval=0.1)
    finally:
        STOP.set()


if __name__ == "__main__":
    import signal

    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    main()
