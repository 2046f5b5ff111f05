#!/usr/bin/env bash
# Renders the example recording through the Linux bundle and, under Wine, through the Windows bundle, and compares
# the samples: 48 kHz mono with the default settings, 44.1 kHz stereo (two different channels) with every control
# moved. Files are 32-bit float, so no rounding to 16 bits hides a difference.
# usage: compare-platforms.sh EXAMPLE LINUX_RENDERER LINUX_BUNDLE WINE_RUNNER WINDOWS_RENDERER WINDOWS_BUNDLE
set -euo pipefail

example=$1 linuxRenderer=$2 linuxBundle=$3 wine=$4 windowsRenderer=$5 windowsBundle=$6
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

sox "$example" -e floating-point -b 32 mono-48k.wav
sox "$example" -e floating-point -b 32 stereo-44k.wav remix 1 1v0.5 rate 44100

different=0
compare() {
    local input=$1
    shift
    "$linuxRenderer" "$input" linux.wav --bundle "$linuxBundle" "$@" >/dev/null
    # Wine shows the build machine's root directory as drive Z:.
    "$wine" "$windowsRenderer" "$input" windows.wav --bundle "Z:$windowsBundle" "$@" >/dev/null
    sox linux.wav -t f32 linux.raw
    sox windows.wav -t f32 windows.raw

    # Two silent outputs would agree and prove nothing.
    local level
    level=$(sox linux.wav -n stat 2>&1 | sed -n 's/^RMS *amplitude: *//p')
    if ! awk -v level="$level" 'BEGIN { exit !(level > 0.001) }'; then
        echo "$input $*: the Linux bundle's output is silent (RMS $level)"
        different=1
        return
    fi

    if cmp -s linux.raw windows.raw; then
        echo "$input $*: bit-identical, $(($(stat -c %s linux.raw) / 4)) samples"
    else
        different=1
        echo "$input $*: the platforms differ: $(cmp -l linux.raw windows.raw | wc -l) bytes differ;" \
             "difference $(sox -m -v 1 linux.wav -v -1 windows.wav -n stat 2>&1 | grep -E 'Maximum amplitude|RMS +amplitude' | tr -s ' ' | tr '\n' ';')"
    fi
}

compare mono-48k.wav
compare stereo-44k.wav --clean 70 --speed 80 --filter 160 --mono off --block 441
exit "$different"
