#!/usr/bin/env bash
# Runs the per-page probe over the large files of the shared corpus with the
# command-line host (`tolvex probe-pages`, which analyses every page) and
# extracts their text with `pdftotext` to standard output, and prints the ratio
# of the best times (ours / pdftotext; below 1 means faster) and both peak
# resident memories.
#
#   bench/probe_pages_vs_pdftotext.sh [CLI] [CORPUS_DIR] [RUNS] [all]
#
# CLI defaults to build/tools/tolvex (build it without sanitizers first); files of
# at least 500 kB in the corpus manifest are measured (every file with `all`),
# each RUNS times (default 5).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-5}
every=${4:-}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool pdftotext

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }
row() { printf '%-50s %6s %10s %10s %10s %7s %9s %9s\n' "$@"; }
row file pages characters "ours (s)" "pdftotext" ratio "ours MiB" "theirs"

worst=0
total_ours=0
total_theirs=0
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  file=$corpus/$path
  if [ "$every" = all ]; then [ -f "$file" ] || continue; else is_large "$file" || continue; fi
  ours_args=(probe-pages "$file")
  theirs_args=(-q "$file" -)
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    theirs_args=(-q -upw "$password" "$file" -)
  fi
  json=$("$cli" "${ours_args[@]}" 2>/dev/null || echo error)
  pages=$( (grep -o '"page":' <<<"$json" || true) | wc -l)
  characters=$( (grep -o '"characters":[0-9]*' <<<"$json" || true) |
    awk -F: '{ s += $2 } END { print s + 0 }')
  ours=$(best_time "$cli" "${ours_args[@]}")
  theirs=$(best_time pdftotext "${theirs_args[@]}")
  ratio=$(ratio "$ours" "$theirs")
  worst=$(larger "$ratio" "$worst")
  total_ours=$(awk -v a="$ours" -v b="$total_ours" 'BEGIN { print a + b }')
  total_theirs=$(awk -v a="$theirs" -v b="$total_theirs" 'BEGIN { print a + b }')
  ours_peak=$(peak_kib "$cli" "${ours_args[@]}") || true
  theirs_peak=$(peak_kib pdftotext "${theirs_args[@]}") || true
  row "$path" "$pages" "$characters" "$ours" "$theirs" "$ratio" "$(mib "$ours_peak")" \
    "$(mib "$theirs_peak")"
done <"$corpus/manifest.tsv"
echo "total ratio: $(ratio "$total_ours" "$total_theirs")"
echo "worst ratio: $worst"
