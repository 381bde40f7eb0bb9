#!/usr/bin/env python3
"""A loopback stand-in for the publisher backend, for the backend client's tests.

It is written from the wire protocol alone (it shares no code with the client)
and checks every request strictly, so a test that passes has spoken the real
protocol.

Start: python3 backend_peer.py [--api-key K] [--api-secret S]
                               [--analytics-key K] [--analytics-secret S]
                               [--scoreboard NAME] [--tls 1]
It binds four HTTP servers on ephemeral ports of 127.0.0.1 (the API host, the
web host, the analytics host, and "other": a site that is not the backend's,
for the clients' checks of where a page or a file comes from) and prints one
line:
    ports api=P web=P analytics=P other=P
With --tls 1 the four speak https instead: a throwaway certificate authority
and a certificate for 127.0.0.1 that it signed are made at start (by the
openssl program) in a private temporary folder that goes when the peer stops,
and the line ends with
    ca=PCT
the path of the authority's certificate, which the client must be told to
trust. No key is ever kept beyond the peer's life. Started from a terminal,
it also writes to its standard error the settings that point the game at it
(a line to start the game with).
It then reads control commands, one a line, on its standard input and stops
when that closes (so a test that dies leaves no process behind). Every command
is answered by zero or more lines and then a line "end". Values that may hold
blanks or bytes are percent-encoded (%XX, as urllib.parse.quote with safe='').

Control commands:
    keys api_key=K api_secret=S analytics_key=K analytics_secret=S
        The keys the signature checks use (any subset).
    answer HOST [status=N] [format=xml|binary|raw] [body=PCT] [size=N]
                [delay=SEC] [drop_after=N] [no_length=1] [trickle=N]
                [trickle_delay=SEC] [content_type=PCT] [set_cookie=PCT]
                [location=PCT] [hold=NAME] [path=PCT]
        Queues one scripted answer for HOST (api, web, analytics or other); requests
        take the queued answers first in, first out, then the default answer.
        path=PCT keeps the answer for a request of that path (its query left
        out): such a request takes the first answer queued for its path, else
        the first queued for no path; a request of another path never takes it.
        format xml / binary: body is an XML property list, sent as XML or
        re-encoded as a binary property list. format raw: body sent as it is
        (or size=N bytes of 'x'). delay waits before the status line;
        drop_after=N announces the whole length but closes after N bytes of
        body; no_length=1 sends no Content-Length and closes to end the body;
        trickle=N sends the body in N pieces, trickle_delay apart; set_cookie
        sends its value as a Set-Cookie header, location as a Location header
        (with status=302, a redirect). hold=NAME keeps the answer back, after
        its delay, until the command "release name=NAME" (or the peer stops):
        a slow answer that arrives when the test says, not after a time.
        Default answer: status 200, an XML property list
        {"status": {"code": 1, "reason": "OK"}, "content": "", "method": M}.
        A GET of the web host's game pages (paths under /plonko3/: news,
        profile, registration) gets a small HTML page that sends the game's
        link plonko3://pagedidload once loaded (plonko3.sendLink, as the
        game's page helper asks of a page's script) and offers the player a
        "Close" link, plonko3://dismiss. Other HEAD and GET requests get 200
        with an empty body unless an answer is queued.
    log
        The requests so far, oldest first, each as
            request host=H method=M path=PCT sig=ok|bad|none errors=PCT
            header NAME=PCT                  (every request header)
            field NAME=PCT                   (every field part, in body order)
            file NAME=PCT length=N sha1=HEX  (every file part; PCT: its filename)
        errors lists every breach of the protocol found, "; "-separated (empty:
        none). sig is "none" for requests that are not signed calls (GET, HEAD).
    release name=NAME
        Sends the answers held under NAME, and any that come to it later.
    clear
        Empties the log and the queued answers.
    hmac key=PCT data=PCT
        Replies "hmac B64": Base64 of HMAC-SHA1(key, data) by Python's hmac.
    hmacfile key=PCT path=PCT
        The same over a file's bytes.
    scoreboard name=PCT
        From now on the default answers keep a scoreboard: "scores_add" stores
        the entries of its JSON "scores" (a player's best per level, under
        NAME), "get_leaderboard" answers content {"friends": [], "scores":
        [{rank, name, score, ghost}, ...]} best first, "news_ticker" answers
        data [{"title", "content"}] with the headlines set by "headline", and
        "authentic_user" names NAME as "authenticated". Also --scoreboard.
    headline text=PCT
        Adds a news-ticker line for the scoreboard.
    scores
        The scoreboard, one line each: "score level=PCT name=PCT score=N".
    certificate use=good|other-name|expired|untrusted|client-only
        (--tls 1) The certificate the hosts show from the next connection on:
        good, the one made at start (for 127.0.0.1 and the name localhost, a
        second name of the same hosts); other-name, signed by the same authority
        for the name backend.test only; expired, signed by it for 127.0.0.1
        but expired yesterday; untrusted, for 127.0.0.1 but signed by another
        authority, one the client does not know; client-only, signed by it for
        127.0.0.1 but for client authentication only (extendedKeyUsage
        clientAuth).
    quit

Checks made on every POST (a breach is logged and answered with status 400
and the text "bad request: ..." unless an answer is queued):
    - Content-Type is exactly
      "multipart/form-data; boundary=GOGO-87dae883c6039b244c0d341f45f8-SEP";
    - the body is exactly a sequence of parts "--B CRLF headers CRLF CRLF
      value CRLF" closed by "--B-- CRLF"; field parts carry only
      'Content-Disposition: form-data; name="K"', file parts
      '...; filename="uplodedPhoto"' and "Content-Type: application/octet-stream";
      no name twice;
    - the fields method, format ("plist"), api_key (the configured key of the
      host), timestamp (digits) and api_sig are present;
    - api_sig equals the signature recomputed here: keys sorted by code
      point, file parts left out, each value with blanks turned to "+" then
      escaped for a parameter; base "POST&" + escaped URL + "&" + escaped
      pairs; HMAC-SHA1 under secret + "&", Base64, escaped for a parameter.
On the analytics host calls carry no "format" (it is not required) and are
signed the analytics way: the base is the escaped pairs alone.
"""

import base64
import hashlib
import hmac
import json
import plistlib
import os
import shlex
import shutil
import socket
import ssl
import subprocess
import sys
import tempfile
import threading
import time
import urllib.parse
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

BOUNDARY = b"GOGO-87dae883c6039b244c0d341f45f8-SEP"
CONTENT_TYPE = "multipart/form-data; boundary=" + BOUNDARY.decode()
FILE_NAME = "uplodedPhoto"
REQUIRED = ("method", "format", "api_key", "timestamp", "api_sig")

keys = {"api_key": "", "api_secret": "", "analytics_key": "", "analytics_secret": ""}
lock = threading.Lock()
log = []
HOSTS = ("api", "web", "analytics", "other")
queued = {host: [] for host in HOSTS}
# The scoreboard's player name (None: off), best times {level: {name: ms}}, headlines.
board = {"name": None, "best": {}, "headlines": []}
# The held answers' names, each set free by "release".
holds = {}


def hold(name):
    with lock:
        return holds.setdefault(name, threading.Event())


def pct(data):
    if isinstance(data, str):
        data = data.encode("utf-8")
    return urllib.parse.quote(data, safe="")


def unpct(text):
    return urllib.parse.unquote_to_bytes(text)


def escape_parameter(text):
    # Unreserved characters only: letters, digits and - _ . ~
    return urllib.parse.quote(text.encode("utf-8"), safe="")


def escape_url(text):
    # A URL's own sub-delimiters stay, the structural ones are escaped.
    return urllib.parse.quote(text.encode("utf-8"), safe="!*'();@$,")


def signature(url, fields, secret, analytics=False):
    pairs = []
    for key in sorted(fields, key=lambda k: k.encode("utf-8")):
        if key == "api_sig":
            continue
        pairs.append(key + "=" + escape_parameter(fields[key].replace(" ", "+")))
    base = escape_url("&".join(pairs))
    if not analytics:
        base = "POST&" + escape_url(url) + "&" + base
    digest = hmac.new((secret + "&").encode("utf-8"), base.encode("utf-8"), hashlib.sha1).digest()
    return escape_parameter(base64.b64encode(digest).decode("ascii"))


def parse_multipart(body, errors):
    """Returns [(name, filename or None, bytes)] of a strictly framed body."""
    delimiter = b"--" + BOUNDARY
    parts = []
    if not body.startswith(delimiter + b"\r\n"):
        errors.append("body does not start with the boundary line")
        return parts
    pos = len(delimiter) + 2
    while True:
        end_of_headers = body.find(b"\r\n\r\n", pos)
        if end_of_headers < 0:
            errors.append("part without an empty line after its headers")
            return parts
        headers = body[pos:end_of_headers].split(b"\r\n")
        start = end_of_headers + 4
        following = body.find(b"\r\n" + delimiter, start)
        if following < 0:
            errors.append("part not followed by the boundary")
            return parts
        value = body[start:following]
        first = b'Content-Disposition: form-data; name="'
        if len(headers) == 1 and headers[0].startswith(first) and headers[0].endswith(b'"') \
                and b'"' not in headers[0][len(first):-1]:
            parts.append((headers[0][len(first):-1].decode("utf-8", "replace"), None, value))
        elif len(headers) == 2 and headers[0].startswith(first) \
                and headers[0].endswith(b'"; filename="' + FILE_NAME.encode() + b'"') \
                and headers[1] == b"Content-Type: application/octet-stream":
            name = headers[0][len(first):-len(b'"; filename="' + FILE_NAME.encode() + b'"')]
            if b'"' in name:
                errors.append("quote inside a part's name")
            parts.append((name.decode("utf-8", "replace"), FILE_NAME, value))
        else:
            errors.append("unexpected part headers " + repr(headers))
        pos = following + 2 + len(delimiter)
        if body[pos:] == b"--\r\n":
            return parts
        if body[pos:pos + 2] != b"\r\n":
            errors.append("boundary line not ended by CRLF or by --CRLF at the end")
            return parts
        pos += 2


class Answer:
    def __init__(self, options):
        self.status = int(options.get("status", "200"))
        self.delay = float(options.get("delay", "0"))
        self.drop_after = int(options["drop_after"]) if "drop_after" in options else None
        self.no_length = options.get("no_length") == "1"
        self.trickle = max(1, int(options.get("trickle", "1")))
        self.trickle_delay = float(options.get("trickle_delay", "0"))
        self.content_type = unpct(options.get("content_type", "")).decode() or "application/x-plist"
        self.set_cookie = unpct(options.get("set_cookie", "")).decode()
        self.location = unpct(options.get("location", "")).decode()
        self.hold = options.get("hold", "")
        self.path = unpct(options["path"]).decode() if "path" in options else None
        fmt = options.get("format", "raw")
        if "size" in options:
            self.body = b"x" * int(options["size"])
        else:
            self.body = unpct(options.get("body", ""))
        if fmt in ("xml", "binary"):
            value = plistlib.loads(self.body, fmt=plistlib.FMT_XML)
            self.body = plistlib.dumps(value, fmt=plistlib.FMT_XML if fmt == "xml" else plistlib.FMT_BINARY)


# The game's pages when nothing is queued: they say they have loaded and give
# the player a way back to the game.
DEFAULT_PAGE = (
    "<!DOCTYPE html><html><head><meta charset='utf-8'><title>Loopback backend</title></head>"
    "<body style='margin:0;font-family:sans-serif;background:#f4efe2;color:#1d2330;text-align:center'>"
    "<p style='margin-top:15vh'>A page of the loopback backend.</p>"
    "<a href='plonko3://dismiss' style='display:block;margin:10vh auto;width:40vw;padding:8vh 0;"
    "background:#1d2330;color:#f4efe2;font-size:6vh;text-decoration:none'>Close</a>"
    "<script>window.addEventListener('load', function () { plonko3.sendLink('plonko3://pagedidload'); });</script>"
    "</body></html>")


def take_answer(host, path):
    """The queued answer a request of the path takes (the lock held); None: none."""
    waiting = queued[host]
    for wanted in (path, None):
        for i, answer in enumerate(waiting):
            if answer.path == wanted:
                return waiting.pop(i)
    return None


def default_answer(method, fields=None):
    answer = {"status": {"code": 1, "reason": "OK"}, "content": "", "method": method or ""}
    if board["name"] is not None and fields is not None:
        _scoreboard_answer(method, fields, answer)
    return Answer({"status": "200", "body": pct(plistlib.dumps(answer))})


def _scoreboard_answer(method, fields, answer):
    name = board["name"]
    if method == "scores_add":
        try:
            entries = json.loads(fields.get("scores", ""))
        except ValueError:
            answer["status"] = {"code": 2, "reason": "scores is not JSON"}
            return
        with lock:
            for e in entries:
                level, ms = e.get("level", ""), int(e.get("score", "0"))
                best = board["best"].setdefault(level, {})
                if name not in best or ms < best[name]:
                    best[name] = ms
    elif method == "get_leaderboard":
        with lock:
            rows = sorted(board["best"].get(fields.get("level", ""), {}).items(), key=lambda r: r[1])
        answer["content"] = {"friends": [], "scores": [
            {"rank": str(i + 1), "name": n, "score": str(ms), "ghost": ""} for i, (n, ms) in enumerate(rows)]}
    elif method == "news_ticker":
        answer["data"] = [{"title": t, "content": t} for t in board["headlines"]]
    elif method == "authentic_user":
        answer["authenticated"] = name
        answer["authenticated_id"] = "1"


def make_handler(host_name):
    class Handler(BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"

        def log_message(self, *args):
            pass

        def handle(self):
            # A client that gives up (time-out, answer too big) is not an error here.
            try:
                super().handle()
            except (ConnectionResetError, BrokenPipeError):
                pass

        def _serve(self, body):
            errors = []
            fields = {}
            files = []
            sig = "none"
            if self.command == "POST":
                if self.headers.get("Content-Type") != CONTENT_TYPE:
                    errors.append("Content-Type is " + repr(self.headers.get("Content-Type")))
                parts = parse_multipart(body, errors)
                for name, filename, value in parts:
                    if name in fields or any(f[0] == name for f in files):
                        errors.append("part " + name + " twice")
                    if filename is None:
                        fields[name] = value.decode("utf-8", "replace")
                    else:
                        files.append((name, filename, value))
                for name in REQUIRED:
                    if name == "format" and host_name == "analytics":
                        continue
                    if name not in fields:
                        errors.append("field " + name + " missing")
                key_name = "analytics" if host_name == "analytics" else "api"
                if fields.get("format", "plist") != "plist":
                    errors.append("format is not plist")
                if "api_key" in fields and fields["api_key"] != keys[key_name + "_key"]:
                    errors.append("api_key is not the configured key")
                if "timestamp" in fields and not fields["timestamp"].isdigit():
                    errors.append("timestamp is not whole seconds")
                if "api_sig" in fields:
                    scheme = "https" if isinstance(self.connection, ssl.SSLSocket) else "http"
                    url = scheme + "://" + self.headers.get("Host", "") + self.path
                    expected = signature(url, fields, keys[key_name + "_secret"], host_name == "analytics")
                    sig = "ok" if expected == fields["api_sig"] else "bad"
                    if sig == "bad":
                        errors.append("api_sig differs from " + expected)
            entry = {"host": host_name, "method": self.command, "path": self.path, "sig": sig,
                     "errors": errors, "headers": list(self.headers.items()), "fields": list(fields.items()),
                     "files": files}
            with lock:
                log.append(entry)
                answer = take_answer(host_name, self.path.split("?", 1)[0])
            if answer is None:
                if errors:
                    answer = Answer({"status": "400", "body": pct("bad request: " + "; ".join(errors))})
                elif self.command == "POST":
                    answer = default_answer(fields.get("method"), fields)
                elif self.command == "GET" and host_name == "web" and self.path.startswith("/plonko3/"):
                    answer = Answer({"status": "200", "body": pct(DEFAULT_PAGE),
                                     "content_type": pct("text/html; charset=utf-8")})
                else:
                    answer = Answer({"status": "200"})
            self._send(answer)

        def _send(self, answer):
            if answer.delay > 0:
                time.sleep(answer.delay)
            if answer.hold:
                hold(answer.hold).wait()
            self.send_response(answer.status)
            self.send_header("Content-Type", answer.content_type)
            if answer.set_cookie:
                self.send_header("Set-Cookie", answer.set_cookie)
            if answer.location:
                self.send_header("Location", answer.location)
            if answer.no_length:
                self.send_header("Connection", "close")
                self.close_connection = True
            else:
                self.send_header("Content-Length", str(len(answer.body)))
            self.end_headers()
            if self.command == "HEAD":
                return
            body = answer.body
            if answer.drop_after is not None:
                body = body[:answer.drop_after]
            step = max(1, -(-len(body) // answer.trickle))
            try:
                for i in range(0, len(body), step):
                    self.wfile.write(body[i:i + step])
                    self.wfile.flush()
                    if answer.trickle_delay > 0 and i + step < len(body):
                        time.sleep(answer.trickle_delay)
            except (BrokenPipeError, ConnectionResetError):
                pass
            if answer.drop_after is not None:
                self.close_connection = True
                try:
                    self.connection.shutdown(socket.SHUT_RDWR)
                except OSError:
                    pass

        def _body(self):
            length = int(self.headers.get("Content-Length", "0"))
            return self.rfile.read(length) if length > 0 else b""

        def do_POST(self):
            self._serve(self._body())

        def do_GET(self):
            self._serve(b"")

        def do_HEAD(self):
            self._serve(b"")

    return Handler


def openssl(*args):
    subprocess.run(["openssl"] + list(args), check=True, stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def utc(seconds_from_now):
    return time.strftime("%Y%m%d%H%M%SZ", time.gmtime(time.time() + seconds_from_now))


class Certificates:
    """A certificate authority and the certificates the hosts can show, all in
    the private folder. Keys are elliptic-curve ones: quick to make."""

    DAY = 86400

    def __init__(self, folder):
        self.folder = folder
        self.ca = self._authority("ca", "Backend peer test authority")
        self.key = self._path("leaf.key")
        openssl("genpkey", "-algorithm", "EC", "-pkeyopt", "ec_paramgen_curve:P-256", "-out", self.key)
        self.made = {}

    def _path(self, name):
        return os.path.join(self.folder, name)

    def _authority(self, name, subject):
        cert = self._path(name + ".pem")
        openssl("req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:P-256", "-nodes",
                "-keyout", self._path(name + ".key"), "-out", cert, "-days", "2", "-subj", "/CN=" + subject,
                "-addext", "basicConstraints=critical,CA:TRUE", "-addext", "keyUsage=critical,keyCertSign,cRLSign")
        return name

    def _signed(self, name, authority, alt_name, start, end, purpose="serverAuth"):
        # "openssl ca" sets both dates, so a certificate can be made expired.
        folder = self._path(name + ".ca")
        os.mkdir(folder)
        open(os.path.join(folder, "index.txt"), "w").close()
        with open(os.path.join(folder, "serial"), "w") as f:
            f.write("%016X\n" % int(time.time() * 1000))
        conf = os.path.join(folder, "ca.cnf")
        with open(conf, "w") as f:
            f.write("[ca]\ndefault_ca = peer\n[peer]\ndatabase = %s\nnew_certs_dir = %s\nserial = %s\n"
                    "default_md = sha256\npolicy = anything\nunique_subject = no\ncopy_extensions = none\n"
                    "x509_extensions = leaf\n[anything]\ncommonName = supplied\n"
                    "[leaf]\nbasicConstraints = critical,CA:FALSE\nextendedKeyUsage = %s\n"
                    "subjectAltName = %s\n"
                    % (os.path.join(folder, "index.txt"), folder, os.path.join(folder, "serial"), purpose, alt_name))
        request = os.path.join(folder, "leaf.csr")
        cert = self._path(name + ".pem")
        openssl("req", "-new", "-key", self.key, "-out", request,
                "-subj", "/CN=" + alt_name.split(",")[0].split(":", 1)[1])
        openssl("ca", "-batch", "-notext", "-config", conf, "-cert", self._path(authority + ".pem"),
                "-keyfile", self._path(authority + ".key"), "-in", request, "-out", cert,
                "-startdate", start, "-enddate", end)
        return cert

    def leaf(self, use):
        if use not in self.made:
            if use == "good":
                cert = self._signed(use, self.ca, "IP:127.0.0.1,DNS:localhost", utc(-3600), utc(self.DAY))
            elif use == "other-name":
                cert = self._signed(use, self.ca, "DNS:backend.test", utc(-3600), utc(self.DAY))
            elif use == "client-only":
                cert = self._signed(use, self.ca, "IP:127.0.0.1", utc(-3600), utc(self.DAY), "clientAuth")
            elif use == "expired":
                cert = self._signed(use, self.ca, "IP:127.0.0.1", utc(-3 * self.DAY), utc(-self.DAY))
            elif use == "untrusted":
                cert = self._signed(use, self._authority("stranger", "Some other authority"), "IP:127.0.0.1",
                                    utc(-3600), utc(self.DAY))
            else:
                raise ValueError("no certificate " + use)
            self.made[use] = cert
        return self.made[use]

    def authority_file(self):
        return self._path(self.ca + ".pem")


def make_tls_context(certificates):
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(certificates.leaf("good"), certificates.key)
    return context


def parse_words(words):
    options = {}
    for word in words:
        name, _, value = word.partition("=")
        options[name] = value
    return options


def reply_log(out):
    with lock:
        entries = list(log)
    for e in entries:
        out.append("request host=%s method=%s path=%s sig=%s errors=%s"
                   % (e["host"], e["method"], pct(e["path"]), e["sig"], pct("; ".join(e["errors"]))))
        for name, value in e["headers"]:
            out.append("header %s=%s" % (name, pct(value)))
        for name, value in e["fields"]:
            out.append("field %s=%s" % (pct(name), pct(value)))
        for name, filename, value in e["files"]:
            out.append("file %s=%s length=%d sha1=%s"
                       % (pct(name), pct(filename), len(value), hashlib.sha1(value).hexdigest()))


def command(line, servers, tls=None):
    words = line.split()
    if not words:
        return []
    out = []
    name, options = words[0], parse_words(words[1:])
    if name == "keys":
        for k in keys:
            if k in options:
                keys[k] = unpct(options[k]).decode("utf-8")
    elif name == "answer":
        host = words[1]
        answer = Answer(parse_words(words[2:]))
        with lock:
            queued[host].append(answer)
    elif name == "release":
        hold(options.get("name", "")).set()
    elif name == "log":
        reply_log(out)
    elif name == "clear":
        with lock:
            log.clear()
            for q in queued.values():
                q.clear()
    elif name in ("hmac", "hmacfile"):
        data = unpct(options["data"]) if name == "hmac" else open(unpct(options["path"]), "rb").read()
        digest = hmac.new(unpct(options["key"]), data, hashlib.sha1).digest()
        out.append("hmac " + base64.b64encode(digest).decode("ascii"))
    elif name == "scoreboard":
        board["name"] = unpct(options.get("name", "")).decode("utf-8")
    elif name == "headline":
        board["headlines"].append(unpct(options.get("text", "")).decode("utf-8"))
    elif name == "scores":
        with lock:
            for level, best in sorted(board["best"].items()):
                for n, ms in sorted(best.items()):
                    out.append("score level=%s name=%s score=%d" % (pct(level), pct(n), ms))
    elif name == "certificate":
        if tls is None:
            raise ValueError("the peer speaks plain http")
        certificates, context = tls
        # New connections show it; the servers' sockets share this context.
        context.load_cert_chain(certificates.leaf(options.get("use", "")), certificates.key)
    elif name == "quit":
        raise SystemExit(0)
    else:
        out.append("error unknown command " + name)
    return out


def main():
    options = {}
    args = sys.argv[1:]
    for i in range(0, len(args) - 1, 2):
        options[args[i].lstrip("-").replace("-", "_")] = args[i + 1]
    for k in keys:
        keys[k] = options.get(k, "")
    if "scoreboard" in options:
        board["name"] = options["scoreboard"]
    servers = {}
    tls_folder = tempfile.mkdtemp(prefix="backend_peer_tls_") if options.get("tls") == "1" else None
    certificates = Certificates(tls_folder) if tls_folder else None
    context = make_tls_context(certificates) if certificates else None
    for host in HOSTS:
        server = ThreadingHTTPServer(("127.0.0.1", 0), make_handler(host))
        if context is not None:
            server.socket = context.wrap_socket(server.socket, server_side=True)
        server.daemon_threads = True
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.05}, daemon=True).start()
        servers[host] = server
    line = "ports " + " ".join("%s=%d" % (h, s.server_address[1]) for h, s in servers.items())
    if tls_folder:
        line += " ca=" + pct(certificates.authority_file())
    print(line, flush=True)
    if sys.stdin.isatty():
        # Started by hand: the settings that point the game here, ready to paste.
        game = ["PLONKO_BACKEND_%s_HOST=%s://127.0.0.1:%d" % (h.upper(), "https" if tls_folder else "http",
                                                               servers[h].server_address[1]) for h in ("api", "web")]
        game += ["PLONKO_API_KEY=" + shlex.quote(keys["api_key"]), "PLONKO_API_SECRET=" + shlex.quote(keys["api_secret"])]
        if tls_folder:
            game.append("PLONKO_TLS_CA_FILE=" + shlex.quote(certificates.authority_file()))
        sys.stderr.write("Start the game against this peer with (Ctrl+D here stops the peer):\n"
                         + " ".join(game) + " build/release/bundle/plonko3\n")
        sys.stderr.flush()
    try:
        for line in sys.stdin:
            try:
                out = command(line.strip(), servers, (certificates, context) if certificates else None)
            except SystemExit:
                break
            except Exception as error:  # a bad command is the test's fault: say so
                out = ["error " + pct(repr(error))]
            for text in out:
                sys.stdout.write(text + "\n")
            sys.stdout.write("end\n")
            sys.stdout.flush()
    finally:
        for server in servers.values():
            server.shutdown()
            server.server_close()
        if tls_folder:
            shutil.rmtree(tls_folder, ignore_errors=True)


if __name__ == "__main__":
    main()
