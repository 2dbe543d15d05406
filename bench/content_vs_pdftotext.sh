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
. bench/common.sh
dump=${1:-build/tools/tolvex-dump}
corpus=${2:-../shared/corpus}
runs=${3:-5}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool pdftotext
[ -x "$dump" ] || { echo "no $dump: build it first (scripts/build)" >&2; exit 2; }

printf '%-40s %8s %10s %10s %6s\n' file pages "ours (s)" "pdftotext" ratio
worst=0
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  file=$corpus/$path
  is_large "$file" || continue
  ours_args=(content "$file" --summary)
  theirs_args=("$file" -)
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    theirs_args=(-upw "$password" "${theirs_args[@]}")
  fi
  pages=$("$dump" "${ours_args[@]}" 2>/dev/null | wc -l)
  ours=$(best_time "$dump" "${ours_args[@]}")
  theirs=$(best_time pdftotext "${theirs_args[@]}")
  ratio=$(ratio "$ours" "$theirs")
  worst=$(larger "$ratio" "$worst")
  printf '%-40s %8s %10s %10s %6s\n' "$path" "$pages" "$ours" "$theirs" "$ratio"
done <"$corpus/manifest.tsv"
echo "worst ratio: $worst"
