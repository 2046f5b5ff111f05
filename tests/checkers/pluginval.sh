#!/usr/bin/env bash
# Runs pluginval at its strictest level on a bundle, with its window tests on a private X display, and passes when
# pluginval passes and its window tests really ran. The random seed is fixed so that a failure repeats; set
# HUSHLING_PLUGINVAL_SEED to try others.
# usage: pluginval.sh BUNDLE PLUGINVAL... (the command that starts pluginval, e.g. through env with a sanitizer's runtime)
set -euo pipefail

bundle=$1
shift
here=$(cd "$(dirname "$0")" && pwd)

log=$(mktemp)
trap 'rm -f "$log"' EXIT
status=0
"$here/../helpers/with-xvfb.sh" "$@" --strictness-level 10 --random-seed "${HUSHLING_PLUGINVAL_SEED:-0x4855534c}" \
    --timeout-ms 120000 --validate "$bundle" >"$log" 2>&1 || status=$?

# The whole log is shown, so that a JUCE assertion the plug-in printed fails the test too.
cat "$log"

if [ "$status" -eq 0 ] && grep -q '^Completed tests in pluginval / Open editor whilst processing$' "$log"; then
    echo "pluginval: strictness 10 passed, window tests included ($(grep -c '^Completed tests in' "$log") test groups)"
    exit 0
fi

echo "pluginval: failed (exit code $status), or its window tests did not run" >&2
exit 1
