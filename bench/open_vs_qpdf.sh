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
. bench/common.sh
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-20}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool qpdf

printf '%-45s %8s %8s %10s %10s %7s\n' file pages qpdf "ours (s)" "qpdf (s)" ratio
worst=0
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  file=$corpus/$path
  is_large "$file" || continue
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
  ratio=$(ratio "$ours" "$theirs")
  worst=$(larger "$ratio" "$worst")
  printf '%-45s %8s %8s %10s %10s %7s\n' "$path" "$pages" "$qpdf_pages" "$ours" "$theirs" "$ratio"
done <"$corpus/manifest.tsv"
echo "worst ratio: $worst"
