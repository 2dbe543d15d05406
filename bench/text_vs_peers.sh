#!/usr/bin/env bash
# Times the text conversion (tolvex_convert_text through the command-line host)
# against `pdftotext` and MuPDF's `mutool draw -F txt` in one run: the three
# commands run interleaved, RUNS times each, and the medians are compared. Prints
# per file the ratio of our median to pdftotext's and to mutool's, and our peak
# memory.
#
#   bench/text_vs_peers.sh [--all] [CLI] [CORPUS_DIR] [RUNS] [EXTRA.pdf...]
#
# By default the large files of the corpus manifest (at least 500 kB) are
# measured; the goals are a ratio of at most 0.5 to mutool and at most 1 to
# pdftotext. With --all every file of the manifest is measured against pdftotext
# alone (the goal: never slower). EXTRA files (no password) are measured in
# either mode. CLI defaults to build/tools/tolvex (a release build), RUNS to 7.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
all=0
if [ "${1:-}" = --all ]; then
  all=1
  shift
fi
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-7}
[ -d "$corpus" ] || corpus=/work/shared/corpus
shift $(($# < 3 ? $# : 3))
extras=("$@")
need_tool pdftotext
[ -x /usr/bin/time ] || { echo "/usr/bin/time is not installed" >&2; exit 2; }
if [ "$all" -eq 0 ] && ! command -v mutool >/dev/null; then
  sudo=""
  [ "$(id -u)" -ne 0 ] && sudo=sudo
  $sudo apt-get install -y mupdf-tools >/dev/null || { echo "mutool is missing" >&2; exit 2; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# elapsed COMMAND... : the wall time of one run, in seconds.
elapsed() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null 2>&1 || true
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.6f\n", b - a }'
}

# median FILE: the median of the numbers in FILE, one a line.
median() {
  sort -g "$1" | awk '{ v[NR] = $1 } END { printf "%.4f", NR % 2 ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

# geomean FILE: the geometric mean of the numbers in FILE.
geomean() {
  awk '{ s += log($1); n++ } END { if (n) printf "%.2f", exp(s / n); else print "-" }' "$1"
}

# measure FILE PASSWORD NAME: one table row.
measure() {
  local file=$1 password=$2 name=$3
  local ours_args=(text "$file" "$work/ours.txt")
  local pdftotext_args=("$file" "$work/pdftotext.txt")
  local mutool_args=(draw -q -F txt -o "$work/mutool.txt")
  if [ "$password" != - ]; then
    ours_args+=(--password "$password")
    pdftotext_args=(-upw "$password" "${pdftotext_args[@]}")
    mutool_args+=(-p "$password")
  fi
  mutool_args+=("$file")
  : >"$work/t_ours"
  : >"$work/t_pdftotext"
  : >"$work/t_mutool"
  for ((i = 0; i < runs; i++)); do
    elapsed "$cli" "${ours_args[@]}" >>"$work/t_ours"
    elapsed pdftotext "${pdftotext_args[@]}" >>"$work/t_pdftotext"
    [ "$all" -eq 0 ] && elapsed mutool "${mutool_args[@]}" >>"$work/t_mutool"
  done
  local ours theirs to_pdftotext peak
  ours=$(median "$work/t_ours")
  theirs=$(median "$work/t_pdftotext")
  to_pdftotext=$(ratio "$ours" "$theirs")
  echo "$to_pdftotext" >>"$work/r_pdftotext"
  /usr/bin/time -f %M -o "$work/rss" "$cli" "${ours_args[@]}" >/dev/null 2>&1 || true
  peak=$(awk '{ v = $1 } END { printf "%.1f", v / 1024 }' "$work/rss")
  if [ "$all" -eq 0 ]; then
    local mutool to_mutool
    mutool=$(median "$work/t_mutool")
    to_mutool=$(ratio "$ours" "$mutool")
    echo "$to_mutool" >>"$work/r_mutool"
    awk -v r="$to_mutool" 'BEGIN { exit !(r > 0.5) }' && misses=$((misses + 1))
    printf '%-40s %9s %9s %9s %9s %7s %7s %8s\n' "$name" "$(stat -c %s "$file")" "$ours" \
      "$theirs" "$mutool" "$to_pdftotext" "$to_mutool" "$peak"
  else
    printf '%-40s %9s %9s %9s %7s %8s\n' "$name" "$(stat -c %s "$file")" "$ours" "$theirs" \
      "$to_pdftotext" "$peak"
  fi
  awk -v r="$to_pdftotext" 'BEGIN { exit !(r > 1) }' && slower=$((slower + 1))
  return 0
}

misses=0
slower=0
if [ "$all" -eq 0 ]; then
  printf '%-40s %9s %9s %9s %9s %7s %7s %8s\n' file size "ours (s)" pdftotext mutool \
    "/pdftt" "/mutool" "peak MiB"
else
  printf '%-40s %9s %9s %9s %7s %8s\n' file size "ours (s)" pdftotext "/pdftt" "peak MiB"
fi
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  file=$corpus/$path
  [ -f "$file" ] || continue
  [ "$all" -eq 1 ] || is_large "$file" || continue
  measure "$file" "$password" "$path"
done <"$corpus/manifest.tsv"
for extra in ${extras[@]+"${extras[@]}"}; do
  measure "$extra" - "$(basename "$extra")"
done
echo "geometric mean of the ratios to pdftotext: $(geomean "$work/r_pdftotext")"
echo "files slower than pdftotext: $slower"
if [ "$all" -eq 0 ]; then
  echo "geometric mean of the ratios to mutool: $(geomean "$work/r_mutool")"
  echo "files above half of mutool's time: $misses"
fi
