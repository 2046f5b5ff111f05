#!/usr/bin/env bash
# Cross-builds the plug-in for 64-bit Windows with MinGW-w64, with the Windows hosting tools, and packs the bundle
# into a zip to unpack into C:\Program Files\Common Files\VST3. scripts/test.sh runs the Windows tests under Wine.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh --windows
libraries=$(bash scripts/windows-libraries.sh)

# Debian's JUCE is found at the build machine's own path; its juceaide runs natively.
cmake -S . -B build/windows -G Ninja -DCMAKE_BUILD_TYPE=Release \
    -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/WindowsToolchain.cmake" -DHUSHLING_WINDOWS_LIBRARIES="$libraries" \
    -DJUCE_DIR="/usr/lib/$(gcc -print-multiarch)/cmake/JUCE-7.0.5" -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/windows -j2 --target Hushling_VST3 hushling-inspect hushling-render

artefacts=build/windows/Hushling_artefacts/Release/VST3
zip="build/windows/Hushling-Noise-Suppressor-1.3.0-windows-x64.zip"
rm -f "$zip"
(cd "$artefacts" && cmake -E tar cf "$OLDPWD/$zip" --format=zip "Hushling Noise Suppressor.vst3")
echo "Windows bundle: $artefacts/Hushling Noise Suppressor.vst3"
echo "To install, unpack $zip into C:\\Program Files\\Common Files\\VST3"
