#!/usr/bin/env bash
# Builds and runs every test: the Debug build with JUCE's assertions armed, Steinberg's VST3 validator and pluginval on
# its bundle, the Windows build under Wine with the Windows validator, then AddressSanitizer with pluginval and a
# bounded fuzzing run of the saved-state restore, then ThreadSanitizer on the tests that run threads.
set -euo pipefail
cd "$(dirname "$0")/.."

fuzz_seconds=${HUSHLING_FUZZ_SECONDS:-60}
passed=0
stage_name=""
stage_times=()

# Starts a stage, closing the previous one; the script ends with what each stage cost.
stage() {
    [ -z "$stage_name" ] || stage_times+=("$(printf '%6d s  %s' $((SECONDS - stage_start)) "$stage_name")")
    stage_name=$1
    stage_start=$SECONDS
    [ -z "$stage_name" ] || echo "== $stage_name"
}

stage "Set-up: system packages and the pinned npm package"
bash scripts/setup.sh --tests

# Runs ctest and adds its passed tests to the total; any failure, or a run without tests, stops the script.
run_tests() {
    local log count
    log=$(mktemp)
    ctest --output-on-failure --no-tests=error -j2 "$@" 2>&1 | tee "$log"
    count=$(sed -n 's/.*tests passed, 0 tests failed out of \([0-9]*\).*/\1/p' "$log")
    rm -f "$log"
    [ -n "$count" ] || { echo "test.sh: no test results from ctest $*" >&2; exit 1; }
    passed=$((passed + count))
}

# The checkers are not packaged for Debian: they come with the project's CI machine, beside the clone. Without them
# their stages say so and are skipped.
checkers=../shared/tools
run_checkers() {
    if [ -d "$checkers" ]; then
        run_tests -L checkers "$@"
    else
        echo "skipped: $checkers (Steinberg's VST3 validator, pluginval) is not here"
    fi
}

stage "Debug build"
cmake -S . -B build/debug -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/debug
stage "Debug tests, with Ardour, lv2apply and PipeWire"
run_tests --test-dir build/debug -LE checkers
stage "Steinberg's VST3 validator and pluginval (strictness 10, window tests on Xvfb) on the Debug bundle"
run_checkers --test-dir build/debug

stage "Windows build (MinGW-w64)"
bash scripts/build-windows.sh
cmake -S . -B build/windows -DHUSHLING_LINUX_RENDERER="$PWD/build/debug/tools/render/hushling-render" \
    -DHUSHLING_LINUX_BUNDLE="$PWD/build/debug/Hushling_artefacts/Debug/VST3/Hushling Noise Suppressor.vst3"
cmake --build build/windows
stage "Windows tests under Wine, in a Wine prefix of this run's own"
export WINEPREFIX
WINEPREFIX=$(mktemp -d)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
wine_start=$SECONDS
# One Wine server for the whole stage, instead of one started for each test program.
wineserver -p
tests/helpers/with-wine.sh wineboot --init
echo "Wine prefix made in $((SECONDS - wine_start)) s"
run_tests --test-dir build/windows -L windows -LE checkers
stage "Steinberg's VST3 validator on the Windows bundle, under Wine"
run_checkers --test-dir build/windows
wineserver -k 2>/dev/null || true
rm -rf "$WINEPREFIX"
unset WINEPREFIX
trap - EXIT

stage "AddressSanitizer build"
CC=clang CXX=clang++ cmake -S . -B build/asan -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DHUSHLING_SANITIZER=address -DHUSHLING_BUILD_FUZZERS=ON -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/asan
stage "AddressSanitizer tests and ${fuzz_seconds} s of fuzzing the state restore"
run_tests --test-dir build/asan -LE checkers
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
build/asan/fuzz/StateFuzzer -max_total_time="$fuzz_seconds" -timeout=10 -max_len=4096 -print_final_stats=1 \
    "$corpus" fuzz/corpus/state

stage "pluginval (strictness 10, window tests on Xvfb) on the AddressSanitizer bundle"
run_checkers --test-dir build/asan

stage "ThreadSanitizer build"
cmake -S . -B build/tsan -G Ninja -DCMAKE_BUILD_TYPE=Debug -DHUSHLING_SANITIZER=thread -DHUSHLING_BUILD_BENCHMARKS=OFF
cmake --build build/tsan --target ThreadTests
stage "ThreadSanitizer tests of the threads"
run_tests --test-dir build/tsan -L threads
stage ""

printf '%s\n' "${stage_times[@]}"
echo "tests: $passed passed, 0 failed, in $((SECONDS / 60)) min $((SECONDS % 60)) s"
