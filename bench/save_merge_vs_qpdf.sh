#!/usr/bin/env bash
# Times save and merge of the large files of the shared corpus with the
# command-line host and with `qpdf --empty --pages … -- out.pdf`, and prints the
# ratio of the best times (ours / qpdf; below 1 means faster).
#
#   bench/save_merge_vs_qpdf.sh [CLI] [CORPUS_DIR] [RUNS]
#
# CLI defaults to build/tools/tolvex (build it without sanitizers first); files of
# at least 500 kB in the corpus manifest are measured, each RUNS times (default
# 10): every file saved whole, every file of at least three pages saved as pages "3,1", and all of them
# merged into one.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
runs=${3:-10}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool qpdf
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

worst=0
row() { # LABEL OURS-COMMAND... -- QPDF-COMMAND...
  local label=$1
  shift
  local ours=() theirs=()
  while [ "$1" != -- ]; do ours+=("$1"); shift; done
  shift
  theirs=("$@")
  local a b ratio
  a=$(best_time "${ours[@]}")
  b=$(best_time "${theirs[@]}")
  ratio=$(ratio "$a" "$b")
  worst=$(larger "$ratio" "$worst")
  printf '%-45s %10s %10s %7s\n' "$label" "$a" "$b" "$ratio"
}

printf '%-45s %10s %10s %7s\n' operation "ours (s)" "qpdf (s)" ratio
inputs=()
while IFS=$'\t' read -r path password _; do
  [ "$path" = path ] && continue
  file=$corpus/$path
  is_large "$file" || continue
  # Encrypted large files would need their password on both sides; the corpus
  # has none, so they are left out rather than handled half-way.
  [ "$password" = - ] || continue
  inputs+=("$file")
  row "save $path" "$cli" save "$file" "$work/ours.pdf" -- \
    qpdf --empty --pages "$file" -- "$work/qpdf.pdf"
  if [ "$(qpdf --show-npages "$file")" -ge 3 ]; then
    row "save $path 3,1" "$cli" save "$file" "$work/ours.pdf" --pages 3,1 -- \
      qpdf --empty --pages "$file" 3,1 -- "$work/qpdf.pdf"
  fi
done <"$corpus/manifest.tsv"
if [ "${#inputs[@]}" -gt 1 ]; then
  row "merge of all ${#inputs[@]}" "$cli" merge "$work/ours.pdf" "${inputs[@]}" -- \
    qpdf --empty --pages "${inputs[@]}" -- "$work/qpdf.pdf"
fi
echo "worst ratio: $worst"
