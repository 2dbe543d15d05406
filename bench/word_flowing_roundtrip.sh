#!/usr/bin/env bash
# The round trip of flowing Word output: each PDF is converted to Word in
# flowing mode, the package is printed back to PDF by LibreOffice (headless,
# private profile), and the words `pdftotext` reads from both PDFs are
# compared. Prints per file the words of each side, the share of words in the
# same order (difflib's ratio) and the stretches that differ, and what
# python-docx reads of the package (paragraphs, and the rows and cells of each
# table); a file passes when both sides hold the same words, at least 97 % of
# them in order, and python-docx reads the package.
#
#   bench/word_flowing_roundtrip.sh [CLI] [PDF...]
#
# CLI defaults to build/tools/tolvex; the PDFs to the fixtures of
# tests/fixtures/word/flowing whose pages reflow (classify_pages.pdf holds
# pages built in precise placement). Exit status 1 when a file fails. CI does
# not run it.
set -uo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
cli=${1:-build/tools/tolvex}
shift || true
files=("$@")
fixtures=tests/fixtures/word/flowing
[ ${#files[@]} -gt 0 ] || files=("$fixtures/report.pdf" "$fixtures/article.pdf"
  "$fixtures/flowing_pages.pdf")
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 2; }
command -v pdftotext >/dev/null || { echo "pdftotext is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/docx" "$work/pdf"

for file in "${files[@]}"; do
  name=$(basename "$file" .pdf)
  "$cli" word "$file" "$work/docx/$name.docx" --flowing >/dev/null || echo "not converted: $file"
  pdftotext "$file" "$work/$name.source.txt"
done
timeout 600 soffice --headless "-env:UserInstallation=file://$work/profile" --convert-to pdf \
  --outdir "$work/pdf" "$work"/docx/*.docx >"$work/soffice.log" 2>&1
for file in "${files[@]}"; do
  name=$(basename "$file" .pdf)
  if [ -s "$work/pdf/$name.pdf" ]; then
    pdftotext "$work/pdf/$name.pdf" "$work/$name.back.txt"
  else
    : >"$work/$name.back.txt"
  fi
done

/usr/bin/python3 - "$work" "${files[@]}" <<'PYTHON'
import difflib, os, re, sys
from collections import Counter
import docx
work, files = sys.argv[1], sys.argv[2:]
failed = 0
for path in files:
    name = os.path.basename(path)[:-4]
    def words(kind):
        with open(os.path.join(work, f"{name}.{kind}.txt"), encoding="utf-8") as f:
            return re.findall(r"\w+", f.read())
    source, back = words("source"), words("back")
    matcher = difflib.SequenceMatcher(None, source, back, autojunk=False)
    ratio = matcher.ratio()
    same = Counter(source) == Counter(back)
    try:
        document = docx.Document(os.path.join(work, "docx", name + ".docx"))
        tables = ["x".join((str(len(t.rows)), str(len(t.rows[0].cells) if t.rows else 0)))
                  for t in document.tables]
        read = f"python-docx: {len(document.paragraphs)} paragraphs, tables [{' '.join(tables)}]"
    except Exception as error:
        read = None
        print(f"        python-docx refused it: {error}")
    ok = same and ratio >= 0.97 and read is not None
    failed += not ok
    print(f"{'ok' if ok else 'FAILED':7} {name:24} {len(source):6} words {len(back):6} back "
          f"{ratio:7.4f} in order{'' if same else ', other words'}")
    if read:
        print(f"        {read}")
    for tag, a0, a1, b0, b1 in matcher.get_opcodes():
        if tag != "equal":
            print(f"        {tag:8} {' '.join(source[a0:a1][:8])!r} -> {' '.join(back[b0:b1][:8])!r}")
sys.exit(1 if failed else 0)
PYTHON
