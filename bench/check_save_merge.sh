#!/usr/bin/env bash
# Checks save and merge over the shared corpus with real tools: every output
# must pass `qpdf --check` (unless the source fails it too: stream data is
# copied as stored, damage included), and its text per `pdftotext` must equal
# the text of the source pages it was made from (when pdftotext reads the source
# at all).
#
#   bench/check_save_merge.sh [CLI] [CORPUS_DIR]
#
# For each file of the manifest that opens: save every page; save pages "3,1"
# (or "1" for shorter files); merge the file with itself. Prints one line per
# file and a count of failures; exit status 1 when any check failed.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
for tool in qpdf pdftotext; do
  command -v "$tool" >/dev/null || { echo "$tool is not installed" >&2; exit 2; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
# text FILE PASSWORD FIRST LAST: pdftotext of a page range ("" for all pages).
text() {
  local args=(-q)
  [ -n "$2" ] && args+=(-upw "$2")
  [ -n "$3" ] && args+=(-f "$3" -l "$4")
  pdftotext "${args[@]}" "$1" - 2>/dev/null
}

check() { # NAME OUTPUT EXPECTED-TEXT-FILE
  local name=$1 output=$2 expected=$3 verdict=ok
  if ! qpdf --check "$output" >"$work/qpdf.log" 2>&1; then
    if [ "$source_check" = ok ]; then
      verdict="qpdf: $(grep -v '^checking\|^PDF Version\|^File is' "$work/qpdf.log" | head -1)"
    else
      verdict="ok (qpdf warns as it does for the source)"
    fi
  elif [ "$source_text" != ok ]; then
    verdict="ok (pdftotext cannot read the source)"
  elif ! text "$output" "" "" "" | cmp -s - "$expected"; then
    verdict="text differs"
  fi
  [[ $verdict == ok* ]] || failures=$((failures + 1))
  printf '  %-10s %s\n' "$name" "$verdict"
}

while IFS=$'\t' read -r path password _; do
  [ "$path" = path ] && continue
  file=$corpus/$path
  [ -f "$file" ] || continue
  args=()
  pw=""
  if [ "$password" != - ]; then
    args+=(--password "$password")
    pw=$password
  fi
  pages=$("$cli" pages "$file" "${args[@]}" 2>/dev/null) || { echo "$path: does not open"; continue; }
  echo "$path ($pages pages)"
  [ "$pages" -gt 0 ] || continue
  qpdf_args=()
  [ -n "$pw" ] && qpdf_args+=("--password=$pw")
  source_check=ok
  qpdf "${qpdf_args[@]}" --check "$file" >/dev/null 2>&1 || source_check=failed
  source_text=ok
  pdftotext -q ${pw:+-upw "$pw"} "$file" /dev/null 2>/dev/null || source_text=failed

  "$cli" save "$file" "$work/all.pdf" "${args[@]}" || { echo "  save failed"; failures=$((failures + 1)); continue; }
  text "$file" "$pw" "" "" >"$work/all.txt"
  check save "$work/all.pdf" "$work/all.txt"

  if [ "$pages" -ge 3 ]; then
    selection=3,1
    "$cli" save "$file" "$work/some.pdf" --pages 3,1 "${args[@]}"
    { text "$file" "$pw" 3 3; text "$file" "$pw" 1 1; } >"$work/some.txt"
  else
    selection=1
    "$cli" save "$file" "$work/some.pdf" --pages 1 "${args[@]}"
    text "$file" "$pw" 1 1 >"$work/some.txt"
  fi
  check "save $selection" "$work/some.pdf" "$work/some.txt"

  "$cli" merge "$work/merged.pdf" "$file" "$file" "${args[@]}"
  cat "$work/all.txt" "$work/all.txt" >"$work/merged.txt"
  check merge "$work/merged.pdf" "$work/merged.txt"
done <"$corpus/manifest.tsv"
echo "failures: $failures"
[ "$failures" -eq 0 ]
