"""The site office's CalDAV server for the shared schedule's board test:
Debian's radicale on loopback, with TLS under a certificate of its own for
the address the boards reach it at, a user with a password, and the shared
calendar. Standard library only."""

import base64
import calendar
import http.client
import os
import socket
import ssl
import subprocess
import time

RADICALE = "/usr/bin/radicale"
OPENSSL = "/usr/bin/openssl"
# Where the boards reach the server: an address of the emulator's user
# network that it forwards to the server's port on loopback.
BOARD_ADDRESS = "10.0.2.100"
BOARD_PORT = 5232
USER = "crane"
PASSWORD = "tower-crane-7"
CALENDAR = "site"
# The boards' clocks stand years ahead of the test machine's: the
# certificate is valid on both.
CERTIFICATE_DAYS = 3650
START_SECONDS = 30


def logged_at(line):
    """When radicale logged the line, "[2031-05-14 08:00:00 +0200] ...":
    seconds since the epoch."""
    offset = int(line[22:24]) * 3600 + int(line[24:26]) * 60
    return calendar.timegm(time.strptime(line[1:20], "%Y-%m-%d %H:%M:%S")) - (offset if line[21] == "+" else -offset)


class Server:
    """radicale in its own folder: certificate, users, configuration and the
    calendars' storage."""

    def __init__(self, folder):
        self.folder = folder
        self.ca_file = os.path.join(folder, "server.pem")
        self.key_file = os.path.join(folder, "server.key")
        self.storage = os.path.join(folder, "collections")
        self.log = os.path.join(folder, "radicale.log")
        self.port = None
        self.process = None

    def path(self):
        return "/%s/%s/" % (USER, CALENDAR)

    def board_url(self):
        return "https://%s@%s:%d%s" % (USER, BOARD_ADDRESS, BOARD_PORT, self.path())

    def make_certificate(self):
        """A certificate whose subjectAltName is the boards' address alone,
        so that a check of the name against any other address fails."""
        subprocess.run([OPENSSL, "req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1",
                        "-nodes", "-days", str(CERTIFICATE_DAYS), "-subj", "/CN=" + BOARD_ADDRESS,
                        "-addext", "subjectAltName=IP:" + BOARD_ADDRESS,
                        "-keyout", self.key_file, "-out", self.ca_file],
                       check=True, capture_output=True)

    def start(self):
        os.makedirs(self.folder, exist_ok=True)
        self.make_certificate()
        # A port free now, which radicale takes a moment later.
        with socket.socket() as probe:
            probe.bind(("127.0.0.1", 0))
            self.port = probe.getsockname()[1]
        users = os.path.join(self.folder, "users")
        with open(users, "w") as f:
            f.write("%s:%s\n" % (USER, PASSWORD))
        config = os.path.join(self.folder, "config")
        with open(config, "w") as f:
            f.write("[server]\nhosts = 127.0.0.1:%d\nssl = True\ncertificate = %s\nkey = %s\n"
                    "[auth]\ntype = htpasswd\nhtpasswd_filename = %s\nhtpasswd_encryption = plain\n"
                    "[rights]\ntype = owner_only\n[storage]\nfilesystem_folder = %s\n[web]\ntype = none\n"
                    "[logging]\nlevel = info\n" % (self.port, self.ca_file, self.key_file, users, self.storage))
        with open(self.log, "w") as log:
            self.process = subprocess.Popen([RADICALE, "--config", config], stdin=subprocess.DEVNULL,
                                            stdout=log, stderr=subprocess.STDOUT)
        deadline = time.monotonic() + START_SECONDS
        while time.monotonic() < deadline:
            if self.process.poll() is not None:
                raise AssertionError("radicale ended (exit %d): %s" % (self.process.returncode, self.log_tail()))
            try:
                socket.create_connection(("127.0.0.1", self.port), timeout=1).close()
                return self.port
            except OSError:
                time.sleep(0.2)
        raise AssertionError("radicale is not listening on 127.0.0.1:%d within %d s: %s"
                             % (self.port, START_SECONDS, self.log_tail()))

    def log_tail(self):
        with open(self.log, errors="replace") as f:
            return " | ".join(f.read().strip().splitlines()[-5:])

    def tls_context(self):
        """A TLS client's, trusting the server's certificate alone."""
        return ssl.create_default_context(cafile=self.ca_file)

    def request(self, method, path, password=PASSWORD, body=None, headers=None):
        """One request over TLS to the server on loopback, its certificate
        checked against the CA file and the boards' address: the status and
        the body."""
        context = self.tls_context()
        raw = socket.create_connection(("127.0.0.1", self.port), timeout=15)
        link = context.wrap_socket(raw, server_hostname=BOARD_ADDRESS)
        connection = http.client.HTTPConnection(BOARD_ADDRESS, self.port, timeout=15)
        connection.sock = link
        sent = {"Authorization": "Basic " + base64.b64encode(("%s:%s" % (USER, password)).encode()).decode()}
        sent.update(headers or {})
        try:
            connection.request(method, path, body=body, headers=sent)
            reply = connection.getresponse()
            return reply.status, reply.read().decode(errors="replace")
        finally:
            connection.close()

    def make_calendar(self):
        status, body = self.request("MKCALENDAR", self.path())
        assert status == 201, "MKCALENDAR %s: status %d %s" % (self.path(), status, body[:200])

    def refuses_wrong_password(self):
        status, _ = self.request("PROPFIND", self.path(), password="not-" + PASSWORD, headers={"Depth": "0"})
        assert status == 401, "a wrong password got status %d, not 401" % status

    def answered(self, source, after=0):
        """The requests from the source address given that the server
        answered with success after the moment given (seconds since the
        epoch, whole), as its log tells them: (method, status)."""
        with open(self.log, errors="replace") as f:
            lines = f.read().splitlines()
        # Each connection's requests and answers are logged by one thread.
        sources, found = {}, []
        for line in lines:
            thread = line.split("] [", 2)[1] if line.count("] [") >= 2 else ""
            if " received from " in line:
                sources[thread] = line.rsplit(" received from ", 1)[1].split()[0]
            elif (" response status " in line and sources.get(thread) == source
                  and logged_at(line) >= int(after)):
                status = line.rsplit(": ", 1)[1]
                if status[:1] == "2":
                    found.append((line.split("] ")[-1].split()[0], status))
        return found

    def events(self):
        """The calendar's objects as the server keeps them: their text."""
        folder = os.path.join(self.storage, "collection-root", USER, CALENDAR)
        found = []
        for name in sorted(os.listdir(folder)):
            if name.endswith(".ics"):
                with open(os.path.join(folder, name), errors="replace") as f:
                    found.append(f.read())
        return found

    def stop(self):
        if self.process is not None and self.process.poll() is None:
            self.process.terminate()
            try:
                self.process.wait(timeout=20)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait(timeout=20)
