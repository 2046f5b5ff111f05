#!/usr/bin/env bash
# Builds the plug-ins in Release, installs the bundles where Linux hosts look for VST3 and LV2 plug-ins (~/.vst3,
# ~/.lv2), shows what a host sees of the installed VST3 bundle and denoises the example recording through it.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DHUSHLING_BUILD_TESTS=OFF -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/release --target Hushling_VST3 hushling_lv2 hushling-inspect hushling-render

bundle="build/release/Hushling_artefacts/Release/VST3/Hushling Noise Suppressor.vst3"
installed="$HOME/.vst3/Hushling Noise Suppressor.vst3"
mkdir -p "$HOME/.vst3"
rm -rf "$installed"
cp -r "$bundle" "$installed"
echo "Installed $installed"

lv2_bundle="build/release/lv2/Hushling Noise Suppressor.lv2"
lv2_installed="$HOME/.lv2/Hushling Noise Suppressor.lv2"
mkdir -p "$HOME/.lv2"
rm -rf "$lv2_installed"
cp -r "$lv2_bundle" "$lv2_installed"
echo "Installed $lv2_installed"
echo

build/release/tools/inspect/hushling-inspect "$installed"
echo
build/release/tools/render/hushling-render examples/noisy-speech.wav examples/noisy-speech.cleaned.wav
