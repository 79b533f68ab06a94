#!/usr/bin/env bash
# Grounding side by side with gringo: quarn -instantiate against gringo --text on the same files,
# both writing to /dev/null, the runs of a round one right after the other. Prints per program
# the median CPU time (user + system) of each, the median of the paired time ratios quarn/gringo,
# the peak resident memory of each and its ratio.
#   [QUARN2=path/to/other/quarn] bench/grounding_families_run.sh [path/to/quarn] [DIR] [pairs] [family ...]
# DIR holds the programs of bench/grounding_families_gen.py (written there when missing); pairs
# defaults to 3; the families default to all of them. With QUARN2, a second build runs in each
# round too (after quarn, before gringo), and its columns follow: its time, its paired time ratio
# to gringo, its peak memory and its ratio to gringo's. With CSV=path, each program is also
# appended to that file as a row "family,size,quarn_s,gringo_s,time_x,quarn_kb,gringo_kb" (the
# header first when the file is new), which bench/summary.py reads.
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
quarn=${1:-$here/../build/quarn}
dir=${2:-/tmp/quarn_grounding_families}
pairs=${3:-3}
shift 3 2>/dev/null || shift $#
families=("$@")
[ ${#families[@]} -eq 0 ] && families=(tc_sparse tc_dense terms agg arity3 join3 indep facts joinfacts)
quarn2=${QUARN2:-}
csv=${CSV:-}
[ -n "$csv" ] && [ ! -s "$csv" ] && echo "family,size,quarn_s,gringo_s,time_x,quarn_kb,gringo_kb" > "$csv"
python3 "$here/grounding_families_gen.py" "$dir" "${families[@]}" || exit 1

source "$here/measure.sh"

median() { sort -g | awk '{ v[NR] = $1 } END { print (NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2) }'; }
ratio() { awk -v a="$1" -v b="$2" 'BEGIN { print (b > 0 ? a / b : 0) }'; }

printf "%-10s %10s %9s %9s %7s %9s %9s %7s" family size quarn_s gringo_s time_x quarn_MB gringo_MB mem_x
[ -n "$quarn2" ] && printf " %9s %7s %9s %7s" quarn2_s time2_x quarn2_MB mem2_x
printf "\n"
for family in "${families[@]}"; do
  # FAMILY_SIZE.lp, or FAMILY_SIZE_SEED.lp for a family written over several seeds.
  for p in $(ls "$dir"/"${family}"_*.lp | sort -V); do
    rest=$(basename "$p" .lp); rest=${rest#"${family}"_}
    [[ $rest =~ ^[0-9]+(_[0-9]+)?$ ]] || continue
    size=${rest/_/\/}
    qts=() gts=() ratios=() q2ts=() ratios2=() qm=0 gm=0 q2m=0
    for _ in $(seq "$pairs"); do
      read -r qt qk < <(measure_cpu_memory "$quarn" -silent -instantiate "$p")
      [ -n "$quarn2" ] && read -r q2t q2k < <(measure_cpu_memory "$quarn2" -silent -instantiate "$p")
      read -r gt gk < <(measure_cpu_memory gringo --text "$p")
      qts+=("$qt"); gts+=("$gt"); ratios+=("$(ratio "$qt" "$gt")")
      [ "$qk" -gt "$qm" ] && qm=$qk
      [ "$gk" -gt "$gm" ] && gm=$gk
      if [ -n "$quarn2" ]; then
        q2ts+=("$q2t"); ratios2+=("$(ratio "$q2t" "$gt")")
        [ "$q2k" -gt "$q2m" ] && q2m=$q2k
      fi
    done
    qt=$(printf '%s\n' "${qts[@]}" | median)
    gt=$(printf '%s\n' "${gts[@]}" | median)
    tx=$(printf '%s\n' "${ratios[@]}" | median)
    awk -v f="$family" -v n="$size" -v qt="$qt" -v gt="$gt" -v tx="$tx" -v qm="$qm" -v gm="$gm" 'BEGIN {
      printf "%-10s %10s %9.2f %9.2f %7.2f %9.1f %9.1f %7.2f", f, n, qt, gt, tx, qm / 1024, gm / 1024,
             (gm > 0 ? qm / gm : 0) }'
    [ -n "$csv" ] && echo "$family,$size,$qt,$gt,$tx,$qm,$gm" >> "$csv"
    if [ -n "$quarn2" ]; then
      q2t=$(printf '%s\n' "${q2ts[@]}" | median)
      tx2=$(printf '%s\n' "${ratios2[@]}" | median)
      awk -v qt="$q2t" -v tx="$tx2" -v qm="$q2m" -v gm="$gm" 'BEGIN {
        printf " %9.2f %7.2f %9.1f %7.2f", qt, tx, qm / 1024, (gm > 0 ? qm / gm : 0) }'
    fi
    printf "\n"
  done
done
