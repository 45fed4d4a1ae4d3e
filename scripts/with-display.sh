#!/bin/bash
# Runs a command on the current display, or on a virtual display of its own (Xvfb, French keyboard
# layout) when there is none; the virtual display ends with the command.
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="$(mktemp -d)"
trap '"$here/tests/support/display/xvfb-fixture.sh" stop "$state"; rm -rf "$state"' EXIT
"$here/tests/support/display/xvfb-fixture.sh" start "$state" >/dev/null
DISPLAY="$(cat "$state/display")" GDK_BACKEND=x11 "$@"
