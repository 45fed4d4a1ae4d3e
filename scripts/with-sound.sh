#!/bin/bash
# Runs a command with a sound server of its own (PulseAudio with a null sink, as the tests use), so that
# what it plays is heard by nobody and measured alike on every machine; the server ends with the command.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
state="$(mktemp -d)"
trap '"$here/tests/support/audio/pulse-fixture.sh" stop "$state"; rm -rf "$state"' EXIT
"$here/tests/support/audio/pulse-fixture.sh" start "$state" >/dev/null
PULSE_SERVER="$(cat "$state/server")" "$@"
