#!/usr/bin/env bash
# Fails when a part of the program includes a header of a layer above it. Each folder may include its
# own headers and those of the layers listed for it; tests, benchmarks and fuzzers may include anything.
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
declare -A allowed=(
    [platform]="platform"
    [navigator/library]="platform navigator/library"
    [navigator/spatial]="platform navigator/spatial"
    [navigator/bridge]="platform navigator/library navigator/bridge"
    [navigator/web]="platform navigator/spatial navigator/web"
    [navigator/dialogs]="platform navigator/library navigator/dialogs"
    [navigator/keyboard]="platform navigator/keyboard"
    [navigator/shell]="platform navigator/library navigator/spatial navigator/bridge navigator/web navigator/dialogs navigator/keyboard navigator/shell"
    [remoteplugin]="platform remoteplugin"
    [launchers]="platform launchers"
    [portal]="portal"
)
status=0
for layer in "${!allowed[@]}"; do
    [ -d "$root/$layer" ] || continue
    while IFS= read -r line; do
        file="${line%%:*}"
        header="$(sed -E 's/.*#include "([^"]+)".*/\1/' <<<"${line#*:}")"
        case "$header" in */*) ;; *) continue ;; esac  # a header beside the file
        ok=0
        for may in ${allowed[$layer]}; do
            case "$header" in "$may"/*) ok=1 ;; esac
        done
        if [ "$ok" = 0 ]; then
            echo "${file#"$root"/}: includes $header, which $layer may not use" >&2
            status=1
        fi
    done < <(grep -rHE '^\s*#\s*include\s+"' "$root/$layer" --include='*.cpp' --include='*.h' --include='*.in' || true)
done
exit "$status"
