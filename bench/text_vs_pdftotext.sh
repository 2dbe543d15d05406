#!/usr/bin/env bash
# Converts the large files of the shared corpus to text with the command-line
# host (tolvex_convert_text) and with `pdftotext`, and prints per file the ratio
# of the best wall times (ours / pdftotext; at most 1 is the goal) and the ratio
# of our peak memory to the budget of 4 x the input size + 64 MiB (at most 1 is
# the goal).
#
#   bench/text_vs_pdftotext.sh [CLI] [CORPUS_DIR] [RUNS]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build); files of at
# least 500 kB in the corpus manifest are measured, each RUNS times (default 5).
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-5}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool pdftotext
need_gnu_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

printf '%-28s %10s %10s %10s %6s %10s %10s %6s\n' file size "ours (s)" "pdftotext" time \
  "peak MiB" "budget" memory
worst_time=0
worst_memory=0
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  file=$corpus/$path
  is_large "$file" || continue
  size=$(stat -c %s "$file")
  ours_args=(text "$file" "$work/ours.txt")
  theirs_args=("$file" "$work/theirs.txt")
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    theirs_args=(-upw "$password" "${theirs_args[@]}")
  fi
  ours=$(best_time "$cli" "${ours_args[@]}")
  theirs=$(best_time pdftotext "${theirs_args[@]}")
  peak=$(peak_kib "$cli" "${ours_args[@]}") || true
  time_ratio=$(ratio "$ours" "$theirs")
  budget=$(awk -v s="$size" 'BEGIN { printf "%.1f", (4 * s + 64 * 1048576) / 1048576 }')
  memory_ratio=$(awk -v p="$peak" -v b="$budget" 'BEGIN { printf "%.2f", p / 1024 / b }')
  worst_time=$(larger "$time_ratio" "$worst_time")
  worst_memory=$(larger "$memory_ratio" "$worst_memory")
  printf '%-28s %10s %10s %10s %6s %10s %10s %6s\n' "$path" "$size" "$ours" "$theirs" \
    "$time_ratio" "$(awk -v p="$peak" 'BEGIN { printf "%.1f", p / 1024 }')" "$budget" \
    "$memory_ratio"
done <"$corpus/manifest.tsv"
echo "worst time ratio: $worst_time"
echo "worst memory ratio: $worst_memory"
