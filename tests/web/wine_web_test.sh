#!/usr/bin/env bash
# zekucode-cli.exe's workbench under 32-bit Wine: it serves the page on the loopback and the
# API's search walk passes against it; without --no-browser it opens the page through the
# system's browser hand-off with the token in a file, never on a command line; and
# "ZEKUCODE Workbench.cmd" started through Wine's cmd serves the page.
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

# The browser hand-off: ShellExecute gives the launch file to the .html handler, which is Wine's
# winebrowser, which hands it (as a file:// URL) to the first browser of its list it finds on
# PATH: xdg-open, here a stand-in that records what it was handed, and the file as it was then.
# Windows associates .html with the default browser; this prefix has no browser engine (mshtml
# is off), so Wine left .html unassociated: the association every Windows has is made here.
timeout 60 wine reg add 'HKCR\.html' /ve /d htmlfile /f >/dev/null
standin="$work/standin"
mkdir -p "$standin/record"
cat >"$standin/xdg-open" <<'OPENER'
#!/bin/sh
record=$(dirname "$0")/record
file=$(/usr/bin/python3 -c 'import sys, urllib.parse
print(urllib.parse.unquote(urllib.parse.urlparse(sys.argv[1]).path))' "$1")
printf '%s\n' "$@" >"$record/args"
env >"$record/env"
printf '%s' "$file" >"$record/path"
cat "$file" >"$record/file"
touch "$record/done"
OPENER
chmod +x "$standin/xdg-open"

# Waits for the address on the file's first line; prints it.
address_of() {
  for _ in $(seq 600); do
    grep -q '^http://' "$1" 2>/dev/null && break
    sleep 0.1
  done
  tr -d '\r' <"$1" | grep -m1 '^http://127\.0\.0\.1:' || {
    echo "wine_web_test: no address in $1:" >&2
    cat "$2" >&2
    exit 1
  }
}

# Checks what the stand-in was handed for the workbench at URL, the page with its token at the
# end of it, and that the launch file goes once the page has been reached with the token.
check_hand_off() {
  local url=$1 token=${1#*#token=}
  for _ in $(seq 600); do
    [ -f "$standin/record/done" ] && break
    sleep 0.1
  done
  [ -f "$standin/record/done" ] || { echo "wine_web_test: the browser hand-off never ran" >&2; exit 1; }
  if grep -q "$token" "$standin/record/args" "$standin/record/env"; then
    echo "wine_web_test: the token is on the browser's command line or in its environment:" >&2
    cat "$standin/record/args" >&2
    exit 1
  fi
  case "$(cat "$standin/record/path")" in
    */zekucode-workbench-*/workbench.html) ;;
    *)
      echo "wine_web_test: the browser was handed $(cat "$standin/record/args")" >&2
      exit 1
      ;;
  esac
  local led
  led=$(sed -n 's/.*http-equiv="refresh" content="0; url=\([^"]*\)".*/\1/p' "$standin/record/file")
  if [ "$led" != "$url" ]; then
    echo "wine_web_test: the launch file leads to '$led', not $url" >&2
    exit 1
  fi
  /usr/bin/python3 - "$led" <<'FETCH'
import sys, urllib.request
url = sys.argv[1]
base, token = url.split("#token=")
page = urllib.request.urlopen(base, timeout=10)
assert page.status == 200 and b"<html" in page.read().lower()
state = urllib.request.urlopen(urllib.request.Request(
    base + "api/v1/state", headers={"X-Zekucode-Token": token}), timeout=10)
assert state.status == 200 and b'"version"' in state.read()
FETCH
  local path
  path=$(cat "$standin/record/path")
  for _ in $(seq 100); do
    [ -e "$path" ] || break
    sleep 0.1
  done
  if [ -e "$path" ]; then
    echo "wine_web_test: the launch file $path is still there after the page was reached" >&2
    exit 1
  fi
  rm -f "$standin/record/"*
}

PATH="$standin:$PATH" wine "$bin/zekucode-cli.exe" --sim hand.bin web --listen 127.0.0.1:0 \
  --session hand.search >hand.out 2>hand.err &
server=$!
url=$(address_of hand.out hand.err)
check_hand_off "$url"
kill -INT "$server"
wait "$server" || true
server=
echo "wine_web_test: zekucode-cli.exe web opened $url through winebrowser, the token in a file"

# The workbench as the Windows package starts it: its .cmd beside zekucode-cli.exe, through cmd.
mkdir kit
cp "$bin/zekucode-cli.exe" "$here/../../packaging/windows/ZEKUCODE Workbench.cmd" kit/
(cd kit && PATH="$standin:$PATH" exec wine cmd /c "ZEKUCODE Workbench.cmd" </dev/null \
  >cmd.out 2>cmd.err) &
server=$!
url=$(address_of kit/cmd.out kit/cmd.err)
check_hand_off "$url"
wineserver -k
wait "$server" || true
server=
echo "wine_web_test: ZEKUCODE Workbench.cmd through cmd serves $url"
