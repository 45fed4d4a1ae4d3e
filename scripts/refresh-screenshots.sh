#!/usr/bin/env bash
# Makes the portal's screenshots again (a test draws them into the build) and copies them to
# docs/screenshots/, where the README shows them. Run after changing how the portal looks.
source "$(dirname "$0")/common.sh"
vlm_install_packages
VLM_CONFIGURE="-DVLM_WERROR=ON" vlm_build
rm -rf "$VLM_BUILD/screenshots"
(cd "$VLM_BUILD" && ctest --output-on-failure -R 'Portal\.Screenshots|KeyboardOnATelevision')
mkdir -p "$VLM_ROOT/docs/screenshots"
cp "$VLM_BUILD"/screenshots/*.png "$VLM_ROOT/docs/screenshots/"
echo "Screenshots copied to docs/screenshots/"
