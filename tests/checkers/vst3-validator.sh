#!/usr/bin/env bash
# Runs Steinberg's VST3 validator's extended suite on a bundle and passes only on the outcome this plug-in is known to
# give: every test passes except the one that wants the single program named, which the plug-in leaves unnamed.
# The validator's own verdict is read from its result line and its failed tests, not from ERROR lines: some checks
# (the compatibility class's JSON among them) fail without one.
# usage: vst3-validator.sh VALIDATOR BUNDLE
# A Windows validator (VALIDATOR ending in .exe) runs under Wine and is given the bundle through Wine's drive Z:.
set -euo pipefail

validator=$1
bundle=$2
here=$(cd "$(dirname "$0")" && pwd)

if [[ $validator == *.exe ]]; then
    bundleArgument="Z:${bundle//\//\\}"
    run=("$here/../helpers/with-wine.sh" "$validator")
else
    bundleArgument=$bundle
    run=("$validator")
fi

log=$(mktemp)
trap 'rm -f "$log"' EXIT
# The validator exits non-zero when any test fails, as the unnamed program does; its output decides.
"${run[@]}" -e "$bundleArgument" 2>&1 | tr -d '\r' >"$log" || true

result=$(grep -E '^Result: [0-9]+ tests passed, [0-9]+ tests failed' "$log" || true)
# Each test prints its name in brackets, then ends with [Succeeded] or [XXXXXXX Failed].
failed=$(awk '/^\[XXXXXXX Failed\]$/ { print test; next } /^\[/ && !/^\[Succeeded\]$/ { test = $0 }' "$log")
errors=$(grep '^ERROR' "$log" || true)

expectedFailure="[Scan Programs]"
expectedError="ERROR: Programlist 000->Program 000: has no name!!!"

if [[ $result =~ ^Result:\ ([0-9]+)\ tests\ passed,\ 1\ tests\ failed$ ]] && [ "${BASH_REMATCH[1]}" -gt 0 ] \
    && [ "$failed" = "$expectedFailure" ] && [ "$errors" = "$expectedError" ]; then
    echo "vst3-validator: $result (the failure: the plug-in's one program has no name)"
    exit 0
fi

cat "$log"
echo "vst3-validator: expected every test to pass but $expectedFailure with \"$expectedError\"" >&2
echo "vst3-validator: got \"${result:-no result line}\"; failed tests: ${failed:-none}" >&2
exit 1
