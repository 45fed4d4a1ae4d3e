# Shared by ./run and ./test: install what is missing, then configure and build incrementally.
# Sourced, not run.
set -euo pipefail

VLM_ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
VLM_BUILD="${VLM_BUILD_DIR:-$VLM_ROOT/build}"

vlm_install_packages() {
    local wanted missing=()
    wanted=$(grep -v '^\s*#' "$VLM_ROOT/scripts/debian-packages.txt" | awk 'NF {print $1}')
    for pkg in $wanted; do
        if ! dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed'; then
            missing+=("$pkg")
        fi
    done
    [ ${#missing[@]} -eq 0 ] && return 0
    echo "Installing missing packages: ${missing[*]}"
    local sudo=()
    if [ "$(id -u)" -ne 0 ]; then
        command -v sudo >/dev/null || { echo "error: root or sudo is needed to install ${missing[*]}" >&2; exit 1; }
        sudo=(sudo)
    fi
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get update -qq
    "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
}

# Configures (once; again when settings are given) and builds the targets given, or everything.
# VLM_CONFIGURE holds extra settings, e.g. -DVLM_WERROR=ON for our own checks.
vlm_build() {
    if [ ! -f "$VLM_BUILD/build.ninja" ] || [ -n "${VLM_CONFIGURE:-}" ]; then
        # shellcheck disable=SC2086
        cmake -S "$VLM_ROOT" -B "$VLM_BUILD" -G Ninja -DCMAKE_BUILD_TYPE="${VLM_BUILD_TYPE:-RelWithDebInfo}" \
            ${VLM_CONFIGURE:-} >/dev/null
    fi
    if [ $# -gt 0 ]; then
        cmake --build "$VLM_BUILD" --target "$@"
    else
        cmake --build "$VLM_BUILD"
    fi
}
