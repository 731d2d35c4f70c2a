#!/usr/bin/env bash
# Builds the skin painter and repaints the built-in skin "default" under
# skins/default (the images, their descriptions and global.txt). Run it after
# changing tools/skin_painter/, look at the images, and commit the folder.
#   scripts/paint-default-skin.sh [build folder, default build/release]
set -euo pipefail
cd "$(dirname "$0")/.."

build=${1:-build/release}
if [ ! -f "$build/CMakeCache.txt" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DTF_WERROR=ON >/dev/null
fi
cmake --build "$build" --target tessaform_skin_painter -j "$(nproc)"

# Paint into a fresh folder first, so that a failed run leaves the committed
# skin as it was and images the painter no longer makes do not linger.
fresh=$(mktemp -d)
trap 'rm -rf "$fresh"' EXIT
"$build/tessaform_skin_painter" "$fresh"
rm -rf skins/default
mkdir -p skins
cp -r "$fresh" skins/default
chmod 755 skins/default
echo "painted: $(ls skins/default | wc -l) files, $(du -cb skins/default/* | tail -1 | cut -f1) bytes"
