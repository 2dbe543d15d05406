#!/usr/bin/env bash
# Interprets every page of the large files of the shared corpus, pictures
# included (`tolvex-dump content --summary`), and extracts their text with
# `pdftotext`, and prints per file the ratio of the best wall times (ours /
# pdftotext; at most 2 is the goal) and the worst ratio over all files.
#
#   bench/content_vs_pdftotext.sh [DUMP] [CORPUS_DIR] [RUNS]
#
# DUMP defaults to build/tools/tolvex-dump (a release build: scripts/build);
# files of at least 500 kB in the corpus manifest are measured, each RUNS times
# (default 5).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
dump=${1:-build/tools/tolvex-dump}
corpus=${2:-../shared/corpus}
runs=${3:-5}
[ -d "$corpus" ] || corpus=/work/shared/corpus
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 2; }
[ -x "$dump" ] || { echo "no $dump: build it first (scripts/build)" >&2; exit 2; }

# best_time COMMAND... : the shortest wall time of `runs` runs, in seconds.
best_time() {
  local best="" start elapsed
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1 || true
    elapsed=$(awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f", b - a }')
    if [ -z "$best" ] || awk -v e="$elapsed" -v b="$best" 'BEGIN { exit !(e < b) }'; then
      best=$elapsed
    fi
  done
  echo "$best"
}

printf '%-40s %8s %10s %10s %6s\n' file pages "ours (s)" "pdftotext" ratio
worst=0
while IFS= read -r line; do
  path=${line%%$'\t'*}
  rest=${line#*$'\t'}
  password=${rest%%$'\t'*}
  [ "$path" = path ] && continue
  file=$corpus/$path
  [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge 500000 ] || continue
  ours_args=(content "$file" --summary)
  theirs_args=("$file" -)
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    theirs_args=(-upw "$password" "${theirs_args[@]}")
  fi
  pages=$("$dump" "${ours_args[@]}" 2>/dev/null | wc -l)
  ours=$(best_time "$dump" "${ours_args[@]}")
  theirs=$(best_time pdftotext "${theirs_args[@]}")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
  printf '%-40s %8s %10s %10s %6s\n' "$path" "$pages" "$ours" "$theirs" "$ratio"
done <"$corpus/manifest.tsv"
echo "worst ratio: $worst"
