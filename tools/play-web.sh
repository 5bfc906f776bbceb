#!/usr/bin/env bash
# Builds the browser game (tools/build-web.sh), unpacks its zip into
# build-web/play and serves it on 127.0.0.1 at a free port with the headers
# that make the page cross-origin isolated (tools/web/serve.py). Prints the
# address, opens it with xdg-open when there is a display, and serves until
# Ctrl+C. QM_WEB_PORT=N takes that port instead.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
play=$top/build-web/play

# The build shows its progress; its last line names the zip.
zip=$("$top/tools/build-web.sh" | tee /dev/stderr | tail -n 1)
rm -rf "$play"
mkdir -p "$play"
python3 -c 'import sys, zipfile; zipfile.ZipFile(sys.argv[1]).extractall(sys.argv[2])' "$zip" "$play"

# The server's first line names its address; it is read before the browser is opened.
coproc server { exec python3 -u "$top/tools/web/serve.py" "$play" --port "${QM_WEB_PORT:-0}"; }
server_pid=$server_PID
trap 'kill "$server_pid" 2>/dev/null || true' EXIT
trap 'exit 130' INT TERM
read -r _ url <&"${server[0]}"
echo "Quellmarch is served at $url (Ctrl+C stops it)"
if { [ -n "${DISPLAY:-}" ] || [ -n "${WAYLAND_DISPLAY:-}" ]; } && command -v xdg-open >/dev/null; then
  xdg-open "$url" >/dev/null 2>&1 || true
fi
wait "$server_pid"
