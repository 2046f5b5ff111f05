#!/usr/bin/env bash
# Counts the instructions processBlock executes on stereo speech, with callgrind, against those of the RNNoise frames
# it runs, at three host rates and three block sizes; counts repeat exactly, on a busy machine too. Also splits what
# the chain adds per host block into its parts. Needs valgrind (scripts/setup.sh installs it). Takes a few minutes.
# Usage: scripts/count-instructions.sh [BUILD_DIRECTORY] [SECONDS_OF_AUDIO]   (default: build/release, 2)
set -euo pipefail

cd "$(dirname "$0")/.."
build="${1:-build/release}"
seconds="${2:-2}"

[ -f "$build/CMakeCache.txt" ] || cmake -S . -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target ChainInstructions -j2 >/dev/null

scratch="$(mktemp -d)"
trap 'rm -rf "$scratch"' EXIT

# Inclusive instruction count of the first function whose name starts with $2 in callgrind output $1.
inclusive() {
    callgrind_annotate --inclusive=yes --threshold=100 "$1" 2>/dev/null \
        | awk -v name="$2" '!found && index($0, ":" name) { gsub(",", "", $1); count = $1; found = 1 } END { print count + 0 }'
}

printf '%-6s %-6s %-14s %s\n' rate block "chain/RNNoise" \
    "added instructions per block: engine queue | conversions and buffers | low-cut and mono | block entry"

for rate in 44100 48000 96000; do
    for block in 64 512 4096; do
        out="$scratch/callgrind.$rate.$block"
        valgrind --tool=callgrind --callgrind-out-file="$out" \
            "$build/benchmarks/ChainInstructions" "$rate" "$block" "$seconds" >/dev/null 2>&1

        chain=$(inclusive "$out" "HushlingAudioProcessor::processBlock(")
        section=$(inclusive "$out" "ProcessingChain::processSection(")
        engine=$(inclusive "$out" "RnNoiseCommonPlugin::process(")
        filter=$(inclusive "$out" "ProcessingChain::filterAndFold(")
        rnnoise=$(inclusive "$out" "rnnoise_process_frame")
        blocks=$(awk -v r="$rate" -v b="$block" -v s="$seconds" 'BEGIN { print int(r * s / b) }')

        awk -v p="$chain" -v s="$section" -v e="$engine" -v f="$filter" -v r="$rnnoise" -v n="$blocks" \
            -v rate="$rate" -v block="$block" 'BEGIN {
                printf "%-6s %-6s %-14.4f %d | %d | %d | %d\n", rate, block, p / r,
                    (e - r) / n, (s - e - f) / n, f / n, (p - s) / n
            }'
    done
done
