#!/usr/bin/env bash
# Converts a PDF to Word in precise placement (or, with MODE flowing, in
# flowing mode) with the command-line host and to text with `pdftotext`, and
# prints the ratio of the best wall times (ours / pdftotext; at most 4 is the
# goal) and our peak memory (below 200 MiB is the goal).
#
#   bench/word_precise_vs_pdftotext.sh [CLI] [PDF] [RUNS] [MODE]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build), PDF to
# the corpus's large/freeculture.pdf, RUNS to 5, MODE to precise. Exit status 1
# when a goal is missed.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
pdf=${2:-../shared/corpus/large/freeculture.pdf}
runs=${3:-5}
mode=${4:-precise}
flags=()
[ "$mode" = flowing ] && flags=(--flowing)
[ -f "$pdf" ] || pdf=/work/shared/corpus/large/freeculture.pdf
need_tool pdftotext
need_gnu_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours=$(best_time "$cli" word "$pdf" "$work/out.docx" "${flags[@]}")
theirs=$(best_time pdftotext "$pdf" "$work/out.txt")
peak=$(peak_kib "$cli" word "$pdf" "$work/out.docx" "${flags[@]}")
peak_mib=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k / 1024 }')
time_ratio=$(ratio "$ours" "$theirs")
printf '%s: %s Word %ss, pdftotext %ss, ratio %s (goal <= 4); peak %s MiB (goal < 200)\n' \
  "$(basename "$pdf")" "$mode" "$ours" "$theirs" "$time_ratio" "$peak_mib"
awk -v r="$time_ratio" -v p="$peak_mib" 'BEGIN { exit !(r <= 4 && p < 200) }'
