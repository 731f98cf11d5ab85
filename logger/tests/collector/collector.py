#!/usr/bin/env python3
"""Local HTTPS stand-in for the log collection service, for the logger's tests.

Serves, per tenant (the first path segment, one per test):
  POST /<tenant>/v2/log                     batches (JSON arrays) and crash reports (objects)
  GET  /<tenant>/v2/<projectKey>/logsconf   the project's settings
Control, for the tests:
  POST /control/<tenant>/script             JSON array of replies used in order by the
                                            tenant's next requests: {"route": "log"|"logsconf",
                                            "kind": "batch"|"crash" (optional), "status": 200,
                                            "body": "...", "delay_ms": 0, "drop": false}
  GET  /control/<tenant>/received?min=N&timeout_ms=T
                                            what the tenant received, once there are N entries
                                            (or at the time-out)
Without a script, logs get the success envelope and settings a 404.
"""
import argparse
import base64
import binascii
import json
import os
import socket
import ssl
import sys
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

SUCCESS = json.dumps({"header": {"isSuccessful": True, "resultCode": 0, "resultMessage": "SUCCESS"}})
NOT_FOUND = json.dumps({"header": {"isSuccessful": False, "resultCode": 404, "resultMessage": "not found"}})
DUMP_FIELDS = ("dmpData", "UserTxtData")


class Tenants:
    def __init__(self):
        self.lock = threading.Condition()
        self.received = {}
        self.scripts = {}

    def add_script(self, tenant, replies):
        with self.lock:
            self.scripts.setdefault(tenant, []).extend(replies)

    def next_reply(self, tenant, route, kind):
        with self.lock:
            script = self.scripts.get(tenant, [])
            for index, reply in enumerate(script):
                if reply.get("route", route) == route and reply.get("kind", kind) == kind:
                    return script.pop(index)
        return None

    def record(self, tenant, entry):
        with self.lock:
            self.received.setdefault(tenant, []).append(entry)
            self.lock.notify_all()

    def wait(self, tenant, minimum, timeout):
        deadline = time.monotonic() + timeout
        with self.lock:
            while len(self.received.get(tenant, [])) < minimum:
                left = deadline - time.monotonic()
                if left <= 0:
                    break
                self.lock.wait(left)
            return list(self.received.get(tenant, []))


def summarise_dump(record):
    """Replaces the base64 dump of a crash record by what the tests check."""
    for field in DUMP_FIELDS:
        if field in record and isinstance(record[field], str):
            try:
                data = base64.b64decode(record[field], validate=False)
            except (binascii.Error, ValueError):
                data = b""
            record[field] = {"bytes": len(data), "mdmp": data[:4] == b"MDMP"}
    return record


def describe_log_body(raw):
    try:
        body = json.loads(raw.decode("utf-8"))
    except (UnicodeDecodeError, ValueError):
        return {"kind": "invalid", "raw": raw.decode("utf-8", "replace")[:4096]}
    if isinstance(body, list):
        return {"kind": "batch", "records": [summarise_dump(r) if isinstance(r, dict) else r for r in body]}
    if isinstance(body, dict):
        return {"kind": "crash", "records": [summarise_dump(body)]}
    return {"kind": "invalid", "raw": raw.decode("utf-8", "replace")[:4096]}


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.0"
    server_version = "OrlithTestCollector/1.0"

    def log_message(self, fmt, *args):
        sys.stderr.write("%s %s\n" % (self.address_string(), fmt % args))

    def reply(self, status, body, content_type="application/json"):
        data = body.encode("utf-8")
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        self.send_header("Content-Length", str(len(data)))
        self.end_headers()
        self.wfile.write(data)

    def read_body(self):
        length = int(self.headers.get("Content-Length") or 0)
        return self.rfile.read(length) if length else b""

    def split(self):
        url = urllib.parse.urlsplit(self.path)
        return [p for p in url.path.split("/") if p], urllib.parse.parse_qs(url.query)

    def serve_scripted(self, tenant, route, kind, default_status, default_body):
        scripted = self.server.tenants.next_reply(tenant, route, kind)
        if scripted is None:
            self.reply(default_status, default_body)
            return
        if scripted.get("delay_ms"):
            time.sleep(scripted["delay_ms"] / 1000.0)
        if scripted.get("drop"):
            self.close_connection = True
            try:
                self.connection.shutdown(socket.SHUT_RDWR)
            except OSError:
                pass
            return
        self.reply(scripted.get("status", 200), scripted.get("body", ""))

    def do_POST(self):
        parts, _ = self.split()
        raw = self.read_body()
        if len(parts) == 3 and parts[0] == "control" and parts[2] == "script":
            self.server.tenants.add_script(parts[1], json.loads(raw.decode("utf-8")))
            self.reply(200, "{}")
            return
        if len(parts) == 3 and parts[1:] == ["v2", "log"]:
            entry = {"route": "log", "method": "POST", "path": self.path,
                     "contentType": self.headers.get("Content-Type", "")}
            entry.update(describe_log_body(raw))
            self.server.tenants.record(parts[0], entry)
            self.serve_scripted(parts[0], "log", entry["kind"], 200, SUCCESS)
            return
        self.reply(404, NOT_FOUND)

    def do_GET(self):
        parts, query = self.split()
        if len(parts) == 3 and parts[0] == "control" and parts[2] == "received":
            minimum = int(query.get("min", ["0"])[0])
            timeout = int(query.get("timeout_ms", ["0"])[0]) / 1000.0
            self.reply(200, json.dumps(self.server.tenants.wait(parts[1], minimum, timeout)))
            return
        if len(parts) == 4 and parts[1] == "v2" and parts[3] == "logsconf":
            self.server.tenants.record(parts[0], {"route": "logsconf", "method": "GET", "path": self.path,
                                                  "projectKey": parts[2]})
            self.serve_scripted(parts[0], "logsconf", "settings", 404, NOT_FOUND)
            return
        self.reply(404, NOT_FOUND)


class TlsServer(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, context):
        super().__init__(address, Handler)
        self.context = context
        self.tenants = Tenants()

    def finish_request(self, request, client_address):
        # The handshake runs on the request's own thread, so a stalled client blocks nobody.
        try:
            request.settimeout(30)
            tls = self.context.wrap_socket(request, server_side=True)
        except (ssl.SSLError, OSError):
            return
        try:
            super().finish_request(tls, client_address)
        finally:
            try:
                tls.close()
            except OSError:
                pass


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--state-dir", required=True)
    args = parser.parse_args()
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(args.state_dir, "server.pem"), os.path.join(args.state_dir, "server.key"))
    server = TlsServer(("127.0.0.1", 0), context)
    port_file = os.path.join(args.state_dir, "port")
    with open(port_file + ".tmp", "w") as f:
        f.write(str(server.server_address[1]))
    os.replace(port_file + ".tmp", port_file)
    server.serve_forever()


if __name__ == "__main__":
    main()
