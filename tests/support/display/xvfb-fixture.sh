#!/bin/bash
# Starts or stops the virtual display that the display tests share.
#   xvfb-fixture.sh start <state-dir>   writes <state-dir>/display (":N") once the server answers
#   xvfb-fixture.sh stop <state-dir>
# VLM_SCREEN sets the screen's size (default 1280x1024x24), for a display of a television's size.
set -euo pipefail
action=$1
state=$2

case "$action" in
start)
    mkdir -p "$state"
    if [ -f "$state/pid" ] && kill -0 "$(cat "$state/pid")" 2>/dev/null; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
    fi
    rm -f "$state/display" "$state/pid"
    exec 3>"$state/displayfd"
    # -noreset: the server must outlive its clients coming and going between tests.
    Xvfb -displayfd 3 -noreset -nolisten tcp -screen 0 "${VLM_SCREEN:-1280x1024x24}" >"$state/xvfb.log" 2>&1 &
    echo $! >"$state/pid"
    exec 3>&-
    for _ in $(seq 100); do
        [ -s "$state/displayfd" ] && break
        sleep 0.1
    done
    number=$(head -n1 "$state/displayfd" | tr -d '[:space:]')
    [ -n "$number" ] || { echo "Xvfb did not start:" >&2; cat "$state/xvfb.log" >&2; exit 1; }
    setxkbmap -display ":$number" fr
    echo ":$number" >"$state/display"
    echo "virtual display :$number"
    ;;
stop)
    if [ -f "$state/pid" ]; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
        rm -f "$state/pid" "$state/display" "$state/displayfd"
    fi
    ;;
*)
    echo "usage: $0 start|stop <state-dir>" >&2
    exit 2
    ;;
esac
