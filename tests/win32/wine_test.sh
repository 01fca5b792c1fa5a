#!/usr/bin/env bash
# Runs the Windows program's UI scenarios under 32-bit Wine, each in an X server of its own.
#   wine_test.sh prefix STATE_DIR                         fresh Wine prefix and ja_JP locale
#   wine_test.sh run STATE_DIR BIN_DIR SCENARIO [SHOT_DIR]  one scenario of the UI driver
#   wine_test.sh stop STATE_DIR                           ends its wineserver, drops the prefix
# Exit code 77 (a skip) when the win32 preset has not been built.
set -euo pipefail

action=${1:?action}
state=${2:?state directory}
mkdir -p "$state"
state=$(cd "$state" && pwd)

# The prefix is private to this build tree. Japanese locale: Wine takes its ANSI code page
# (932) from it; the locale is compiled into the build tree, so no system locale is needed.
export WINEPREFIX="$state/prefix"
export WINEARCH=win32
export WINEDEBUG=-all
export WINEDLLOVERRIDES="mscoree,mshtml="
export LOCPATH="$state/locale"
unset DISPLAY

use_japanese_locale() {
  export LANG=ja_JP.UTF-8
  export LC_ALL=ja_JP.UTF-8
}

xvfb_pid=
display_file=

start_x_server() {
  display_file=$(mktemp "$state/display.XXXXXX")
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$display_file" 2>/dev/null &
  xvfb_pid=$!
  for _ in $(seq 200); do
    [ -s "$display_file" ] && break
    sleep 0.05
  done
  if [ ! -s "$display_file" ]; then
    echo "wine_test: Xvfb did not start" >&2
    exit 1
  fi
  export DISPLAY=":$(head -n1 "$display_file")"
}

finish() {
  wineserver -k 2>/dev/null || true
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  [ -n "$display_file" ] && rm -f "$display_file"
  return 0
}

windows_path() {
  local path=$1
  echo "Z:${path//\//\\}"
}

case "$action" in
  prefix)
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null || true
    fi
    rm -rf "$WINEPREFIX" "$LOCPATH" "$state/work"
    mkdir -p "$LOCPATH"
    # localedef warns about a few ja_JP entries and says so in its exit code; the locale is
    # usable when its files exist.
    localedef -i ja_JP -f UTF-8 "$LOCPATH/ja_JP.UTF-8" 2>/dev/null ||
      [ -f "$LOCPATH/ja_JP.UTF-8/LC_CTYPE" ] || {
      echo "wine_test: cannot build the ja_JP.UTF-8 locale (is the locales package installed?)" >&2
      exit 1
    }
    use_japanese_locale
    trap finish EXIT
    start_x_server
    timeout 300 wineboot -i
    # The dialog's face and Wine's Japanese UI face are not on this machine; the IPA font
    # stands in for both. A virtual desktop gives the windows the frames and captions that
    # Windows draws (Xvfb has no window manager to draw them).
    fonts='HKLM\Software\Microsoft\Windows NT\CurrentVersion\FontSubstitutes'
    for face in 'ＭＳ Ｐゴシック' 'MS UI Gothic'; do
      timeout 60 wine reg add "$fonts" /v "$face" /t REG_SZ /d IPAPGothic /f >/dev/null
    done
    # Debian's Wine does not load its own Marlett, which draws the caption buttons.
    if [ -f /usr/share/wine/fonts/marlett.ttf ]; then
      cp /usr/share/wine/fonts/marlett.ttf "$WINEPREFIX/drive_c/windows/Fonts/"
      timeout 60 wine reg add 'HKLM\Software\Microsoft\Windows NT\CurrentVersion\Fonts' \
        /v 'Marlett (TrueType)' /t REG_SZ /d marlett.ttf /f >/dev/null
    fi
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer' /v Desktop /t REG_SZ /d Default \
      /f >/dev/null
    timeout 60 wine reg add 'HKCU\Software\Wine\Explorer\Desktops' /v Default /t REG_SZ \
      /d 1024x768 /f >/dev/null
    timeout 120 wineserver -w
    echo "wine_test: prefix ready in $WINEPREFIX"
    ;;
  run)
    bin=${3:?bin directory}
    [ -d "$bin" ] && bin=$(cd "$bin" && pwd)
    scenario=${4:?scenario}
    shots=${5:-}
    # The inpout32.dll stand-ins are built beside the program folder, never in it.
    for program in zekucode-sim.exe zekucode.exe zekucode-cli.exe zekucode-ui-driver.exe \
      ../test-fixtures/inpout32-driver-open/inpout32.dll \
      ../test-fixtures/inpout32-driver-closed/inpout32.dll; do
      if [ ! -f "$bin/$program" ]; then
        echo "wine_test: $bin/$program missing; build the win32 preset first" >&2
        exit 77
      fi
    done
    if [ ! -f "$WINEPREFIX/system.reg" ]; then
      echo "wine_test: no Wine prefix in $WINEPREFIX; run the prefix step first" >&2
      exit 1
    fi
    work="$state/work/$scenario"
    rm -rf "$work"
    mkdir -p "$work"
    if [ -n "$shots" ]; then
      mkdir -p "$shots"
      shots=$(cd "$shots" && pwd)
    fi
    use_japanese_locale
    trap finish EXIT
    start_x_server
    status=0
    timeout 400 wine "$bin/zekucode-ui-driver.exe" "$scenario" "$(windows_path "$bin")" \
      "$(windows_path "$work")" ${shots:+"$shots"} || status=$?
    exit "$status"
    ;;
  stop)
    # The prefix is made afresh by every run; its 600 MB need not stay in the build tree.
    if [ -d "$WINEPREFIX" ]; then
      wineserver -k 2>/dev/null || true
      rm -rf "$WINEPREFIX"
    fi
    ;;
  *)
    echo "usage: wine_test.sh prefix|run|stop STATE_DIR ..." >&2
    exit 2
    ;;
esac
