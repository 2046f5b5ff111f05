#!/usr/bin/env bash
# Regenerates docs/editor.png, the product's picture: the editor of a new instance rendered in-process.
# Needs no display. Usage: scripts/snapshot-editor.sh [BUILD_DIRECTORY]   (default: build)
set -euo pipefail

cd "$(dirname "$0")/.."
build="${1:-build}"

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target hushling-snapshot -j2
"$build/tools/snapshot/hushling-snapshot" docs/editor.png
