#!/bin/bash
# Starts or stops the sound server that the audio tests share: a PulseAudio server of its own (a
# private runtime folder, a null sink to record from, no autospawn, no other client's settings), run
# as whoever runs the tests, root included.
#   pulse-fixture.sh start <state-dir>   writes <state-dir>/server ("unix:<socket>") once it answers
#   pulse-fixture.sh stop <state-dir>
set -euo pipefail
action=$1
state=$2

stop() {
    if [ -f "$state/listener" ]; then
        kill "$(cat "$state/listener")" 2>/dev/null || true
        rm -f "$state/listener"
    fi
    if [ -f "$state/pid" ]; then
        kill "$(cat "$state/pid")" 2>/dev/null || true
        for _ in $(seq 50); do
            kill -0 "$(cat "$state/pid")" 2>/dev/null || break
            sleep 0.1
        done
        rm -f "$state/pid" "$state/server"
    fi
}

case "$action" in
start)
    stop
    rm -rf "$state"
    mkdir -p "$state/runtime" "$state/home"
    chmod 700 "$state/runtime"
    socket="$state/native"
    # The server reads no configuration of the user's (-n) and loads only what the tests use.
    env -i PATH="$PATH" HOME="$state/home" XDG_RUNTIME_DIR="$state/runtime" PULSE_RUNTIME_PATH="$state/runtime" \
        pulseaudio -n --daemonize=no --exit-idle-time=-1 --use-pid-file=no --disable-shm=yes \
        --log-target=stderr \
        -L "module-null-sink sink_name=vlm_null rate=44100 channels=2" \
        -L "module-native-protocol-unix socket=$socket auth-anonymous=1" \
        >"$state/pulseaudio.log" 2>&1 &
    echo $! >"$state/pid"
    for _ in $(seq 100); do
        if [ -S "$socket" ] && PULSE_SERVER="unix:$socket" pactl info >/dev/null 2>&1; then
            # A null sink with no one asking for a short delay runs two seconds ahead of the clock, and a
            # new stream's first two seconds would wait for it, as with no sound card. A listener asking
            # for a 5 ms delay for the life of the server keeps it close, as a sound card is.
            PULSE_SERVER="unix:$socket" parec --raw --latency-msec=5 -d vlm_null.monitor >/dev/null 2>&1 &
            echo $! >"$state/listener"
            for _ in $(seq 100); do
                ahead=$(PULSE_SERVER="unix:$socket" pactl list sinks | awk '/^[ \t]*Latency:/ {print $2; exit}')
                [ -n "$ahead" ] && [ "$ahead" -lt 100000 ] && break
                sleep 0.1
            done
            echo "unix:$socket" >"$state/server"
            echo "sound server unix:$socket"
            exit 0
        fi
        sleep 0.1
    done
    echo "PulseAudio did not start:" >&2
    cat "$state/pulseaudio.log" >&2
    stop
    exit 1
    ;;
stop)
    stop
    ;;
*)
    echo "usage: $0 start|stop <state-dir>" >&2
    exit 2
    ;;
esac
