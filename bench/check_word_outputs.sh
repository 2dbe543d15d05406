#!/usr/bin/env bash
# Opens every Word package the converter writes for the shared corpus in two
# real readers: LibreOffice (converting it to PDF, headless, with a private
# profile) and python-docx. Names every package either of them refuses.
#
#   bench/check_word_outputs.sh [CLI] [CORPUS_DIR]
#
# Each file of the manifest is converted in precise and in flowing placement;
# files the converter refuses (wrong password, broken beyond repair) are
# listed as skipped. Prints one line per package and a count of refusals;
# exit status 1 when a reader refused one. CI does not run it.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
cli=${1:-build/tools/tolvex}
corpus=${2:-../shared/corpus}
[ -d "$corpus" ] || corpus=/work/shared/corpus
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 2; }
/usr/bin/python3 -c 'import docx' 2>/dev/null || { echo "python3-docx is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
profile="file://$work/profile"

# The packages go to one folder, named after their source, so that one
# LibreOffice run converts them all and one Python run reads them all.
mkdir -p "$work/docx" "$work/pdf"
declare -A source_of
skipped=0
while IFS= read -r line || [ -n "$line" ]; do
  [ -n "$line" ] || continue
  path=${line%%$'\t'*}
  rest=${line#*$'\t'}
  password=${rest%%$'\t'*}
  [ "$path" = path ] && continue
  args=()
  [ "$password" = - ] || args=(--password "$password")
  for mode in precise flowing; do
    name=$(echo "$path" | tr '/ ' '__')-$mode
    flags=()
    [ "$mode" = flowing ] && flags=(--flowing)
    if timeout 120 "$cli" word "$corpus/$path" "$work/docx/$name.docx" "${flags[@]}" "${args[@]}" \
      >/dev/null 2>"$work/err"; then
      source_of[$name]="$path ($mode)"
    else
      skipped=$((skipped + 1))
      printf 'skipped  %-60s %s: %s\n' "$path" "$mode" "$(head -c 100 "$work/err")"
    fi
  done
done <"$corpus/manifest.tsv"

# LibreOffice: a package it cannot read gives no PDF.
timeout 1800 soffice --headless "-env:UserInstallation=$profile" --convert-to pdf \
  --outdir "$work/pdf" "$work"/docx/*.docx >"$work/soffice.log" 2>&1

# python-docx: opening the package and walking its paragraphs and sections.
/usr/bin/python3 - "$work/docx" >"$work/docx.log" <<'PYTHON'
import os, sys, docx
folder = sys.argv[1]
for name in sorted(os.listdir(folder)):
    try:
        document = docx.Document(os.path.join(folder, name))
        _ = [p.text for p in document.paragraphs]
        _ = [(s.page_width, s.page_height) for s in document.sections]
        print("ok", name[:-5])
    except Exception as error:
        print("refused", name[:-5], type(error).__name__, str(error)[:100].replace("\n", " "))
PYTHON

for name in "${!source_of[@]}"; do
  verdicts=()
  [ -s "$work/pdf/$name.pdf" ] || verdicts+=("LibreOffice refused it")
  docx_line=$(grep -E "^(ok|refused) $name( |$)" "$work/docx.log")
  [[ $docx_line == ok* ]] || verdicts+=("python-docx: ${docx_line#refused $name }")
  if [ ${#verdicts[@]} -eq 0 ]; then
    printf 'ok       %s\n' "${source_of[$name]}"
  else
    printf 'REFUSED  %s: %s\n' "${source_of[$name]}" "$(IFS=';'; echo "${verdicts[*]}")"
  fi
done | sort -k2 >"$work/verdicts"
cat "$work/verdicts"
refused=$(grep -c '^REFUSED' "$work/verdicts")
echo "word outputs: ${#source_of[@]} packages, $refused refused, $skipped not converted"
[ "$refused" -eq 0 ]
