#!/usr/bin/env python3
"""Serves a folder (the browser game's unpacked zip) on 127.0.0.1 over HTTP.

    tools/web/serve.py FOLDER [--port N] [--no-isolation-headers]
                      [--resource-policy POLICY] [--cache-control VALUE]

Every response carries Cross-Origin-Opener-Policy: same-origin and
Cross-Origin-Embedder-Policy: require-corp, which make the page cross-origin
isolated, as the game's threads need; --no-isolation-headers leaves them out,
as a plain host would, so that the page's service worker has to add them.
--resource-policy adds Cross-Origin-Resource-Policy: POLICY (cross-origin lets
a games site on another origin frame the game). Cache-Control is no-store
unless --cache-control gives another value (max-age=86400: a host that lets
browsers keep its files for a day).
Port 0 (the default) takes a free port. Prints "serving http://127.0.0.1:PORT/"
on one line once it listens, then serves until it is stopped. Standard library
only, so that tests can import it (`make_server`) as well as run it.
"""

import argparse
import functools
import http.server
import sys

ISOLATION_HEADERS = {
    "Cross-Origin-Opener-Policy": "same-origin",
    "Cross-Origin-Embedder-Policy": "require-corp",
}


class GameRequestHandler(http.server.SimpleHTTPRequestHandler):
    """Serves the folder; with isolation on, every response is cross-origin isolated."""

    isolation = True
    resource_policy = None
    cache_control = "no-store"
    extensions_map = {
        **http.server.SimpleHTTPRequestHandler.extensions_map,
        ".js": "text/javascript",
        ".wasm": "application/wasm",
        ".ogg": "audio/ogg",
    }

    def end_headers(self):
        if self.isolation:
            for name, value in ISOLATION_HEADERS.items():
                self.send_header(name, value)
        if self.resource_policy:
            self.send_header("Cross-Origin-Resource-Policy", self.resource_policy)
        # By default a rebuilt game must reach the browser, not an old copy from its cache.
        self.send_header("Cache-Control", self.cache_control)
        super().end_headers()

    def log_message(self, format, *args):  # pylint: disable=redefined-builtin
        sys.stderr.write("serve.py: " + (format % args) + "\n")


def make_server(folder, port=0, isolation=True, resource_policy=None, cache_control="no-store"):
    """A ThreadingHTTPServer for `folder` on 127.0.0.1:port (0: a free one), not yet serving."""
    handler = type("Handler", (GameRequestHandler,), {"isolation": isolation, "resource_policy": resource_policy,
                                                      "cache_control": cache_control})
    return http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(handler, directory=folder))


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--no-isolation-headers", action="store_true",
                        help="leave out the COOP/COEP headers, as a plain host does")
    parser.add_argument("--resource-policy", help="send Cross-Origin-Resource-Policy with this value")
    parser.add_argument("--cache-control", default="no-store", help="the Cache-Control header's value")
    args = parser.parse_args()
    server = make_server(args.folder, args.port, not args.no_isolation_headers, args.resource_policy,
                         args.cache_control)
    print(f"serving http://127.0.0.1:{server.server_address[1]}/", flush=True)
    try:
        server.serve_forever()
    except KeyboardInterrupt:
        pass
    finally:
        server.server_close()


if __name__ == "__main__":
    main()
