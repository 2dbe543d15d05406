#!/usr/bin/env bash
# Converts a large PDF to an Excel workbook with the command-line host (`tolvex
# excel`: ruled tables, text, one sheet per page) and extracts its text with
# `pdftotext`, in one run, and prints the best wall times, their ratio (ours /
# pdftotext; at most 3 is the goal) and our peak resident memory as
# GNU time measures it (below 200 MB is the goal). Exit status 1 when
# a goal is missed.
#
#   bench/excel_vs_pdftotext.sh [CLI] [PDF] [RUNS]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build), PDF to the
# corpus's large/freeculture.pdf, RUNS to 5.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
input=${2:-../shared/corpus/large/freeculture.pdf}
runs=${3:-5}
[ -f "$input" ] || input=/work/shared/corpus/large/freeculture.pdf
need_tool pdftotext
need_gnu_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

"$cli" excel "$input" "$work/ours.xlsx" >"$work/report" || { echo "conversion failed" >&2; exit 1; }
ours=$(best_time "$cli" excel "$input" "$work/ours.xlsx")
theirs=$(best_time pdftotext "$input" "$work/theirs.txt")
peak=$(peak_kib "$cli" excel "$input" "$work/ours.xlsx")
time_ratio=$(ratio "$ours" "$theirs")
peak_mb=$(awk -v k="$peak" 'BEGIN { printf "%.1f", k * 1024 / 1e6 }')

echo "file:        $input ($(stat -c %s "$input") bytes)"
echo "report:      $(cat "$work/report")"
echo "tolvex:      ${ours}s (best of $runs)"
echo "pdftotext:   ${theirs}s (best of $runs)"
echo "time ratio:  $time_ratio (goal: at most 3)"
echo "peak memory: ${peak_mb} MB (goal: below 200)"
awk -v r="$time_ratio" -v m="$peak_mb" 'BEGIN { exit !(r <= 3 && m < 200) }'
