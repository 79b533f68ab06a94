#!/usr/bin/env bash
# Standard input that is a terminal, which an end-to-end case cannot give: a run without an input
# file, or without the query that -brave needs, says nothing about standard input there (a user at
# a terminal piped nothing in). The line that it is read only under "--", which the end-to-end
# cases show for standard input that is not a terminal, must not appear. The terminal comes from
# script(1); without it the case is skipped.
#   terminal_input.sh [path/to/quarn]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
quarn=$(realpath "${1:-build/quarn}")
[ -x "$quarn" ] || { echo "$quarn is not built"; exit 1; }
if ! command -v script >/dev/null; then
    echo "skipped: script(1) is not installed"
    exit 0
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"
printf 'a.\n' > p.dl

failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# expect <name> <status> <line that must appear> <command>: the command runs on a terminal, whose
# output (standard output and standard error together) must hold the line and not the note.
expect() {
    local name=$1 status=$2 line=$3 command=$4
    script -qec "$command" /dev/null < /dev/null | tr -d '\r' > out
    local got=${PIPESTATUS[0]}
    [ "$got" -eq "$status" ] || fail "$name: status $got, expected $status"
    grep -qxF "$line" out || fail "$name: no line '$line' in: $(head -c 300 out)"
    ! grep -q 'Standard input is read only' out || fail "$name: the note on standard input appeared"
}

expect "no input file" 255 "Specify -help for more detailed usage information." "'$quarn' -silent"
expect "no query" 1 "No query supplied. Cannot continue." "'$quarn' -silent -brave p.dl"

if [ "$failures" -eq 0 ]; then echo "terminal input: all cases passed"; else exit 1; fi
