#!/usr/bin/env bash
# Checks that the text conversion gives byte-identical output: converts every
# file of the corpus manifest (with its password) and keeps, per file, the text
# written and the exit status. Any change to the text path must leave all of
# them unchanged.
#
#   bench/text_identical.sh save CLI DIR [CORPUS_DIR] [EXTRA.pdf...]
#       writes the outputs of CLI into DIR (the reference)
#   bench/text_identical.sh compare CLI DIR [CORPUS_DIR] [EXTRA.pdf...]
#       converts again with CLI and compares with the reference in DIR
#   bench/text_identical.sh cli CLI_A CLI_B [CORPUS_DIR] [EXTRA.pdf...]
#       compares two command-line hosts directly
#
# EXTRA files (no password) are converted too, named by their base name.
# Exits 1 when any output differs.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
mode=${1:?mode: save, compare or cli}
first=${2:?CLI}
second=${3:?DIR or CLI}
corpus=${4:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
shift $(($# < 4 ? $# : 4))
extras=("$@")

# convert CLI FILE PASSWORD OUT: the text of FILE in OUT.txt, the status in OUT.rc.
convert() {
  local args=(text "$2" "$4.txt")
  [ "$3" != - ] && args+=(--password "$3")
  rm -f "$4.txt"
  local rc=0
  "$1" "${args[@]}" >/dev/null 2>&1 || rc=$?
  [ -f "$4.txt" ] || : >"$4.txt"
  echo "$rc" >"$4.rc"
}

# each_file FUNCTION: calls FUNCTION NAME FILE PASSWORD for every input.
each_file() {
  local line
  while IFS= read -r line; do
    manifest_row "$line"
    [ "$path" = path ] && continue
    "$1" "${path//\//_}" "$corpus/$path" "$password"
  done <"$corpus/manifest.tsv"
  local extra
  for extra in ${extras[@]+"${extras[@]}"}; do
    "$1" "extra_$(basename "$extra")" "$extra" -
  done
}

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
differ=0
checked=0

save_one() { convert "$first" "$2" "$3" "$second/$1"; }
compare_one() {
  convert "$first" "$2" "$3" "$work/$1"
  checked=$((checked + 1))
  if ! cmp -s "$work/$1.txt" "$reference/$1.txt" || ! cmp -s "$work/$1.rc" "$reference/$1.rc"; then
    echo "DIFFERS: $1"
    differ=$((differ + 1))
  fi
}

case $mode in
  save)
    mkdir -p "$second"
    each_file save_one
    echo "saved $(ls "$second"/*.txt | wc -l) outputs in $second"
    exit 0
    ;;
  compare)
    reference=$second
    ;;
  cli)
    reference=$work/reference
    mkdir -p "$reference"
    cli_b=$second
    save_b() { convert "$cli_b" "$2" "$3" "$reference/$1"; }
    each_file save_b
    ;;
  *)
    echo "unknown mode: $mode" >&2
    exit 2
    ;;
esac
each_file compare_one
echo "$checked outputs compared, $differ differ"
[ "$differ" -eq 0 ]
