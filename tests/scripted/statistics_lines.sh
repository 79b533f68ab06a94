#!/usr/bin/env bash
# The lines of the search's statistics under -stats++ are fixed, whatever the search did: a search
# whose #count grew its counter during the run prints the same labels, in the same order, as one
# that grew none. An end-to-end case cannot show it without fixing the number of levels the search
# reached (a line per level), which any change to the search moves; here the block from
# "Choice Points" to the empty line is compared by its labels alone.
#   statistics_lines.sh [path/to/quarn]
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here/../.."
quarn=$(realpath "${1:-build/quarn}")
[ -x "$quarn" ] || { echo "$quarn is not built"; exit 1; }
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cd "$dir"

# No dominating set of a cycle of 24 nodes has 7 nodes: the bound's count is met in many
# contradictions, and grows its counter at the first restart.
cat > grows.lp <<'LP'
n(0..23).
e(X,Y) :- n(X), n(Y), Y = X + 1.
e(23,0).
e(X,Y) :- e(Y,X).
in(X) v out(X) :- n(X).
dominated(X) :- e(X,Y), in(Y).
:- out(X), not dominated(X).
:- #count{X : in(X)} > 7.
LP
printf 'a v b.\nc :- a.\n' > plain.lp

expected='Choice Points
Lookaheads performed
 Inconsistent lookaheads
 Pruning lookaheads
Choice Points (internal)
Partial checks forwards
         forwards (failed)
Partial checks backtracking
      backtracking (quick)
Answer set candidates
Total model checks
Answer sets computed'

failures=0
for program in grows.lp plain.lp; do
    "$quarn" -silent -stats++ "$program" > /dev/null 2> err
    got=$(sed -n '/^Choice Points  /,/^$/p' err | sed '/^$/d' | cut -d: -f1 | sed 's/ *$//')
    if [ "$got" != "$expected" ]; then
        echo "FAIL: $program: the lines of -stats++ were"
        echo "$got"
        failures=$((failures + 1))
    fi
done

if [ "$failures" -eq 0 ]; then echo "statistics lines: all cases passed"; else exit 1; fi
