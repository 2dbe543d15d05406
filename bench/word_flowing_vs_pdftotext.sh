#!/usr/bin/env bash
# Converts a file to Word in flowing mode with the command-line host and to text
# with `pdftotext`, and prints the ratio of the best wall times (ours /
# pdftotext; the goal is at most 4) and our peak resident memory (the goal is
# below 200 MB).
#
#   bench/word_flowing_vs_pdftotext.sh [CLI] [FILE] [RUNS]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build), FILE to
# the corpus's large/freeculture.pdf, RUNS to 3.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
file=${2:-../shared/corpus/large/freeculture.pdf}
runs=${3:-3}
[ -f "$file" ] || file=/work/shared/corpus/large/freeculture.pdf
need_tool pdftotext
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours=$(best_time "$cli" word "$file" "$work/out.docx" --flowing)
theirs=$(best_time pdftotext "$file" "$work/out.txt")
/usr/bin/time -f %M -o "$work/rss" "$cli" word "$file" "$work/out.docx" --flowing >/dev/null 2>&1
peak_mb=$(awk '{ printf "%.1f", $1 * 1024 / 1000000 }' "$work/rss")
time_ratio=$(ratio "$ours" "$theirs")
printf '%-24s %10s %10s %8s %10s\n' file "ours (s)" "pdftotext" ratio "peak MB"
printf '%-24s %10.3f %10.3f %8s %10s\n' "$(basename "$file")" "$ours" "$theirs" "$time_ratio" \
  "$peak_mb"
awk -v r="$time_ratio" -v m="$peak_mb" 'BEGIN { exit !(r <= 4 && m < 200) }'
