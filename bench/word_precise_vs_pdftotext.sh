#!/usr/bin/env bash
# Converts a PDF to Word in precise placement with the command-line host and
# to text with `pdftotext`, and prints the ratio of the best wall times (ours /
# pdftotext; at most 4 is the goal) and our peak memory (below 200 MiB is the
# goal).
#
#   bench/word_precise_vs_pdftotext.sh [CLI] [PDF] [RUNS]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build), PDF to
# the corpus's large/freeculture.pdf, RUNS to 5. Exit status 1 when a goal is
# missed.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
pdf=${2:-../shared/corpus/large/freeculture.pdf}
runs=${3:-5}
[ -f "$pdf" ] || pdf=/work/shared/corpus/large/freeculture.pdf
need_tool pdftotext
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

ours=$(best_time "$cli" word "$pdf" "$work/out.docx")
theirs=$(best_time pdftotext "$pdf" "$work/out.txt")
/usr/bin/time -f %M -o "$work/rss" "$cli" word "$pdf" "$work/out.docx" >/dev/null
peak_mib=$(awk '{ v = $1 } END { printf "%.1f", v / 1024 }' "$work/rss")
time_ratio=$(ratio "$ours" "$theirs")
printf '%s: precise Word %ss, pdftotext %ss, ratio %s (goal <= 4); peak %s MiB (goal < 200)\n' \
  "$(basename "$pdf")" "$ours" "$theirs" "$time_ratio" "$peak_mib"
awk -v r="$time_ratio" -v p="$peak_mib" 'BEGIN { exit !(r <= 4 && p < 200) }'
