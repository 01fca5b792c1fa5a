#!/usr/bin/env bash
# zekucode-cli.exe's workbench under 32-bit Wine: it serves the page on the loopback and the
# API's search walk passes against it.
#   wine_web_test.sh WINE_STATE_DIR BIN_DIR WORK_DIR
# WINE_STATE_DIR is the Wine suites' state (its prefix is made by win32.wine.prefix). Exit code
# 77 (a skip) when zekucode-cli.exe has not been built.
set -euo pipefail

state=$(cd "${1:?wine state directory}" && pwd)
bin=${2:?bin directory}
work=${3:?work directory}
here=$(cd "$(dirname "$0")" && pwd)
if [ ! -f "$bin/zekucode-cli.exe" ]; then
  echo "wine_web_test: $bin/zekucode-cli.exe missing; build the win32 preset first" >&2
  exit 77
fi
bin=$(cd "$bin" && pwd)
export WINEPREFIX="$state/prefix" WINEARCH=win32 WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
unset DISPLAY
if [ ! -f "$WINEPREFIX/system.reg" ]; then
  echo "wine_web_test: no Wine prefix in $WINEPREFIX; run win32.wine.prefix first" >&2
  exit 1
fi
rm -rf "$work"
mkdir -p "$work"
cd "$work"

server=
finish() {
  [ -n "$server" ] && kill "$server" 2>/dev/null || true
  wineserver -k 2>/dev/null || true
}
trap finish EXIT

# Paths relative to the work folder, which is Wine's current folder too.
wine "$bin/zekucode-cli.exe" --sim ram.bin web --no-browser --listen 127.0.0.1:0 \
  --session page.search >web.out 2>web.err &
server=$!
for _ in $(seq 600); do
  grep -q '^http://' web.out 2>/dev/null && break
  sleep 0.1
done
url=$(tr -d '\r' <web.out | head -n1)
case "$url" in
  http://127.0.0.1:*) ;;
  *)
    echo "wine_web_test: no address from zekucode-cli.exe web:" >&2
    cat web.err >&2
    exit 1
    ;;
esac
echo "wine_web_test: zekucode-cli.exe serves $url"
/usr/bin/python3 "$here/api_walk.py" "$url" ram.bin wine "$bin/zekucode-cli.exe"

# Ctrl-C reaches the program as the console's CTRL_C_EVENT (Wine turns SIGINT into it) through
# the handler that takes the window's closing too: the workbench ends between conversations,
# says why, exits 0 and gives the port back.
kill -INT "$server"
status=0
wait "$server" || status=$?
server=
if [ "$status" -ne 0 ] || ! grep -q 'web: stopped by SIGINT' web.err; then
  echo "wine_web_test: Ctrl-C ended zekucode-cli.exe web with status $status:" >&2
  cat web.err >&2
  exit 1
fi
port=${url#http://127.0.0.1:}
port=${port%%/*}
# SO_REUSEADDR lets the closed connections' TIME_WAIT be; a listener would still hold it.
/usr/bin/python3 -c '
import socket, sys
s = socket.socket()
s.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
s.bind(("127.0.0.1", int(sys.argv[1])))
s.listen()' "$port"
echo "wine_web_test: Ctrl-C ended it (status 0), port $port given back"
