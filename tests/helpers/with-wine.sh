#!/usr/bin/env bash
# Runs a Windows program under Wine, quietly. WINEPREFIX, when set, names a prefix made beforehand (scripts/test.sh
# makes one per run); without it the command gets a throw-away prefix of its own.
# usage: with-wine.sh [--own-prefix] PROGRAM [ARGUMENT...]
# --own-prefix gives the program a throw-away prefix whatever WINEPREFIX says. A program that opens windows needs
# one: the desktop process that Wine starts for the first program of a prefix, and that all later ones share, keeps
# that first program's display, or its lack of one.
set -euo pipefail

if [ "${1:-}" = --own-prefix ]; then
    shift
    unset WINEPREFIX
fi

export WINEDEBUG=${WINEDEBUG:--all}
# A new prefix offers to install Wine's .NET and HTML engines: the programs need neither.
export WINEDLLOVERRIDES="mscoree,mshtml="
wine=$(command -v wine64 || echo /usr/lib/wine/wine64)

if [ -z "${WINEPREFIX:-}" ]; then
    WINEPREFIX=$(mktemp -d)
    export WINEPREFIX
    trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
fi

"$wine" "$@"
