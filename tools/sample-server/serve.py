#!/usr/bin/env python3
"""The sample download server: a plug-in catalogue with real archives, the application's update
manifest and a DCTL folder, served on 127.0.0.1.

    python3 tools/sample-server/serve.py [--port 8765] [--auth USER:PASS] [--root DIR]

Prints "Serving <url>" on its first line once it accepts connections (port 0 picks a free port,
and the line names it). The content is generated at start-up into --root, or into a temporary
folder that is removed again on exit.
"""

import argparse
import base64
import hmac
import http.server
import os
import pathlib
import shutil
import signal
import sys
import tempfile

# No __pycache__ in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, str(pathlib.Path(__file__).resolve().parent))
import sample_content  # noqa: E402


def make_handler(root, expected_authorization, quiet):
    class Handler(http.server.SimpleHTTPRequestHandler):
        # Keep-alive like a real server; curl reuses the connection within one command.
        protocol_version = "HTTP/1.1"

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(root), **kwargs)

        def _authorised(self):
            if expected_authorization is None:
                return True
            given = self.headers.get("Authorization", "")
            if hmac.compare_digest(given.encode(), expected_authorization.encode()):
                return True
            body = b"Authentication required\n"
            self.send_response(401)
            self.send_header("WWW-Authenticate", 'Basic realm="Corvane sample downloads"')
            self.send_header("Content-Type", "text/plain; charset=utf-8")
            self.send_header("Content-Length", str(len(body)))
            self.end_headers()
            if self.command != "HEAD":
                self.wfile.write(body)
            return False

        def do_GET(self):
            if self._authorised():
                super().do_GET()

        def do_HEAD(self):
            if self._authorised():
                super().do_HEAD()

        def log_message(self, format, *args):  # noqa: A002 (the base class's name)
            # The default line holds the request line only, never the Authorization header.
            if not quiet:
                super().log_message(format, *args)

    Handler.extensions_map = dict(
        http.server.SimpleHTTPRequestHandler.extensions_map,
        **{".json": "application/json", ".zip": "application/zip", ".dctl": "text/plain",
           ".dctle": "application/octet-stream"},
    )
    return Handler


def _stop(*_):
    raise KeyboardInterrupt


def parse_arguments(argv):
    parser = argparse.ArgumentParser(description="Corvane sample download server")
    parser.add_argument("--host", default="127.0.0.1", help="address to bind (default 127.0.0.1)")
    parser.add_argument("--port", type=int, default=8765, help="port (0 picks a free one)")
    parser.add_argument("--auth", metavar="USER:PASS", help="require HTTP basic authentication")
    parser.add_argument("--root", help="folder to generate the content into (kept on exit)")
    parser.add_argument("--quiet", action="store_true", help="no request log on stderr")
    args = parser.parse_args(argv)
    if args.auth is not None and ":" not in args.auth:
        parser.error("--auth takes USER:PASS")
    return args


def main(argv):
    args = parse_arguments(argv)

    server = http.server.ThreadingHTTPServer((args.host, args.port), None)
    server.daemon_threads = True
    host = args.host if ":" not in args.host else "[" + args.host + "]"
    base_url = "http://" + host + ":" + str(server.server_address[1]) + "/"

    temporary = None
    if args.root:
        root = pathlib.Path(args.root)
        root.mkdir(parents=True, exist_ok=True)
    else:
        temporary = tempfile.mkdtemp(prefix="corvane-sample-server-")
        root = pathlib.Path(temporary)
    sample_content.build(root, base_url)

    expected = None
    if args.auth is not None:
        expected = "Basic " + base64.b64encode(args.auth.encode()).decode()
    server.RequestHandlerClass = make_handler(root, expected, args.quiet)

    # SIGTERM ends the server like Ctrl-C, so the temporary folder is removed either way.
    signal.signal(signal.SIGTERM, _stop)

    print("Serving " + base_url, flush=True)
    print("  catalogue:       " + base_url + "OFX/Tamsel/OFX-versions.json", flush=True)
    print("  update manifest: " + base_url + "Plugin%20Manager/version.json", flush=True)
    print("  DCTL folder:     " + base_url + "DCTL/", flush=True)
    if args.auth is not None:
        print("  basic authentication required", flush=True)
    print("  content in " + str(root), flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()
        if temporary:
            shutil.rmtree(temporary, ignore_errors=True)
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main(sys.argv[1:]))
    except OSError as error:
        print("serve.py: " + str(error), file=sys.stderr)
        sys.exit(1)
