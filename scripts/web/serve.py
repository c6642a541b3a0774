"""Serves the web build on a loopback port. Under /broken/ the same page is served without its
data file, so a test can see what a player sees when the assets do not arrive."""
import functools
import http.server
import os
import sys


class Handler(http.server.SimpleHTTPRequestHandler):
    extensions_map = {**http.server.SimpleHTTPRequestHandler.extensions_map, ".wasm": "application/wasm",
                      ".data": "application/octet-stream", ".js": "text/javascript"}

    def do_GET(self):
        if self.path.startswith("/broken/"):
            if self.path.split("?")[0].endswith(".data"):
                self.send_error(404, "Not Found")
                return
            self.path = self.path[len("/broken"):]
        super().do_GET()

    def end_headers(self):
        self.send_header("Cache-Control", "no-store")
        super().end_headers()

    def log_message(self, *args):
        pass

    def handle(self):
        # A page navigated away from mid-download drops its connection; that is no error here.
        try:
            super().handle()
        except (ConnectionResetError, BrokenPipeError):
            pass


def serve(root, port=0, ready=None):
    server = http.server.ThreadingHTTPServer(("127.0.0.1", port), functools.partial(Handler, directory=root))
    if ready:
        ready(server.server_address[1])
    return server


if __name__ == "__main__":
    root = sys.argv[1] if len(sys.argv) > 1 else "build-web"
    port = int(sys.argv[2]) if len(sys.argv) > 2 else 8080
    server = serve(os.path.abspath(root), port)
    print(f"Varnok in the browser: http://127.0.0.1:{server.server_address[1]}/", flush=True)
    server.serve_forever()
