#!/usr/bin/env bash
# Builds and runs every test: the Debug build with JUCE's assertions armed, then AddressSanitizer with a
# bounded fuzzing run of the saved-state restore, then ThreadSanitizer on the tests that run threads.
set -euo pipefail
cd "$(dirname "$0")/.."

bash scripts/setup.sh

fuzz_seconds=${HUSHLING_FUZZ_SECONDS:-60}

echo "== Debug build and tests"
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/debug
ctest --test-dir build/debug --output-on-failure -j2

echo "== AddressSanitizer build, tests and ${fuzz_seconds} s of fuzzing the state restore"
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DHUSHLING_SANITIZER=address -DHUSHLING_BUILD_FUZZERS=ON -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/asan
ctest --test-dir build/asan --output-on-failure -j2
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/asan/fuzz/StateFuzzer -max_total_time="$fuzz_seconds" -max_len=4096 -print_final_stats=1 \
    "$corpus" fuzz/corpus/state

echo "== ThreadSanitizer build and the tests that run threads"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUSHLING_SANITIZER=thread -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/tsan
ctest --test-dir build/tsan --output-on-failure -j2 -L threads
