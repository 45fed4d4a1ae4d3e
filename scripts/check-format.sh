#!/usr/bin/env bash
# Fails when a C++ file of ours differs from what clang-format makes of it (.clang-format at the root).
set -euo pipefail
root="${1:-$(cd "$(dirname "$0")/.." && pwd)}"
cd "$root"
find platform navigator remoteplugin launchers portal tests bench fuzz -name '*.cpp' -o -name '*.h' |
    sort | xargs clang-format --dry-run -Werror
