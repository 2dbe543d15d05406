#!/usr/bin/env bash
# Checks the Excel conversion with real readers: converts every file of the
# shared corpus (and the spreadsheet fixture tests/fixtures/excel/budget.pdf)
# with `tolvex excel --images`, then opens every workbook with LibreOffice
# (each sheet exported to CSV, with a private profile) and with openpyxl, and
# names every workbook that either refuses or that the two read differently
# (bench/check_excel.py). Files that do not open as PDFs are listed, not counted.
#
#   bench/check_excel.sh [CLI] [CORPUS_DIR]
#
# Needs soffice (LibreOffice) and Debian's python3-openpyxl; not run in CI.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
need_tool soffice
/usr/bin/python3 -c 'import openpyxl' 2>/dev/null || { echo "python3-openpyxl is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/xlsx" "$work/csv" "$work/profile"

# convert NAME FILE ARGS... : one workbook, named after its source.
convert() {
  local name=$1 file=$2
  shift 2
  if ! "$cli" excel "$file" "$work/xlsx/$name.xlsx" --images "$@" >"$work/report" 2>"$work/err"; then
    echo "$name: not converted: $(head -c 200 "$work/err")"
    rm -f "$work/xlsx/$name.xlsx"
  fi
}

convert fixture-budget tests/fixtures/excel/budget.pdf
while IFS= read -r line; do
  manifest_row "$line"
  [ "$path" = path ] && continue
  [ -f "$corpus/$path" ] || continue
  args=()
  [ "$password" = - ] || args=(--password "$password")
  convert "$(echo "$path" | tr '/ ' '__')" "$corpus/$path" "${args[@]}"
done <"$corpus/manifest.tsv"

# Every sheet as CSV: comma, double quote, UTF-8, values rather than their shown
# form, all sheets (each to NAME-SHEET.csv).
filter='csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1'
soffice -env:UserInstallation=file://"$work/profile" --headless --convert-to "$filter" \
  --outdir "$work/csv" "$work"/xlsx/*.xlsx >"$work/soffice.log" 2>&1
grep -i 'error' "$work/soffice.log" | head -20

/usr/bin/python3 bench/check_excel.py "$work/xlsx" "$work/csv"
