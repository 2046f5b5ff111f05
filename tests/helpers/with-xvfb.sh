#!/usr/bin/env bash
# Runs a command on a private Xvfb display that it starts and stops itself: CI has no display of its own.
set -euo pipefail

displayFile=$(mktemp)
Xvfb -displayfd 3 -screen 0 1280x800x24 -nolisten tcp 3>"$displayFile" 2>/dev/null &
xvfb=$!
trap 'kill "$xvfb" 2>/dev/null || true; wait "$xvfb" 2>/dev/null || true; rm -f "$displayFile"' EXIT

for _ in $(seq 100); do
    [ -s "$displayFile" ] && break
    sleep 0.1
done

if [ ! -s "$displayFile" ]; then
    echo "with-xvfb: Xvfb did not start" >&2
    exit 1
fi

DISPLAY=":$(head -n 1 "$displayFile")" "$@"
