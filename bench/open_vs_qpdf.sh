#!/usr/bin/env bash
# Opens the large files of the shared corpus and counts their pages, with the
# command-line host and with `qpdf --show-npages`, and prints the ratio of the
# best times (ours / qpdf; below 1 means faster).
#
#   bench/open_vs_qpdf.sh [CLI] [CORPUS_DIR] [RUNS]
#
# CLI defaults to build/tools/tolvex (build it without sanitizers first); files of
# at least 500 kB in the corpus manifest are measured, each RUNS times (default 20).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-20}
[ -d "$corpus" ] || corpus=/work/shared/corpus
command -v qpdf >/dev/null || { echo "qpdf is not installed" >&2; exit 2; }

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

printf '%-45s %8s %8s %10s %10s %7s\n' file pages qpdf "ours (s)" "qpdf (s)" ratio
worst=0
while IFS= read -r line; do
  path=${line%%$'\t'*}
  rest=${line#*$'\t'}
  password=${rest%%$'\t'*}
  [ "$path" = path ] && continue
  file=$corpus/$path
  [ -f "$file" ] && [ "$(stat -c %s "$file")" -ge 500000 ] || continue
  ours_args=(pages "$file")
  qpdf_args=(--show-npages "$file")
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    qpdf_args+=("--password=$password")
  fi
  pages=$("$cli" "${ours_args[@]}" 2>/dev/null || echo error)
  qpdf_pages=$(qpdf "${qpdf_args[@]}" 2>/dev/null || echo error)
  ours=$(best_time "$cli" "${ours_args[@]}")
  theirs=$(best_time qpdf "${qpdf_args[@]}")
  ratio=$(awk -v a="$ours" -v b="$theirs" 'BEGIN { printf "%.2f", a / b }')
  worst=$(awk -v a="$ratio" -v b="$worst" 'BEGIN { print (a > b ? a : b) }')
  printf '%-45s %8s %8s %10s %10s %7s\n' "$path" "$pages" "$qpdf_pages" "$ours" "$theirs" "$ratio"
done <"$corpus/manifest.tsv"
echo "worst ratio: $worst"
