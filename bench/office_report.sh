#!/usr/bin/env bash
# Makes a long office report with LibreOffice Writer (headings, justified
# paragraphs, bullet lists and ruled tables over about a hundred pages), the kind
# of file the text conversion must handle as fast as the peers. The timing
# scripts take it as an extra file.
#
#   bench/office_report.sh OUT.pdf [SECTIONS]
set -euo pipefail
export LC_ALL=C
out=${1:?OUT.pdf}
sections=${2:-40}
command -v soffice >/dev/null || { echo "soffice is not installed" >&2; exit 2; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
/usr/bin/python3 - "$work/report.html" "$sections" <<'EOF'
import random
import sys

path, sections = sys.argv[1], int(sys.argv[2])
rng = random.Random(7)
words = ("the quarterly review of regional sales shows steady growth in revenue while "
         "operating costs remained within budget and the board approved new investment "
         "for research development marketing logistics customer service and training "
         "programmes across all divisions during fiscal year under review").split()

def sentence():
    n = rng.randint(8, 22)
    text = " ".join(rng.choice(words) for _ in range(n))
    return text[0].upper() + text[1:] + "."

def paragraph():
    return " ".join(sentence() for _ in range(rng.randint(3, 7)))

parts = ["<html><head><meta charset='utf-8'><style>"
         "p { text-align: justify; } td, th { border: 1px solid black; padding: 2px; }"
         "table { border-collapse: collapse; }</style></head><body>"]
parts.append("<h1>Annual report</h1>")
for s in range(1, sections + 1):
    parts.append(f"<h2>{s}. Section {s}</h2>")
    for _ in range(rng.randint(3, 6)):
        parts.append(f"<p>{paragraph()}</p>")
    parts.append("<ul>" + "".join(f"<li>{sentence()}</li>" for _ in range(4)) + "</ul>")
    parts.append("<table><tr><th>Region</th><th>Q1</th><th>Q2</th><th>Q3</th><th>Q4</th>"
                 "<th>Total</th></tr>")
    for r in range(rng.randint(5, 12)):
        q = [rng.randint(100, 99999) for _ in range(4)]
        cells = "".join(f"<td>{v:,}</td>" for v in q)
        parts.append(f"<tr><td>Region {r + 1}</td>{cells}<td>{sum(q):,}</td></tr>")
    parts.append("</table>")
    parts.append(f"<p>{paragraph()}</p>")
parts.append("</body></html>")
with open(path, "w", encoding="utf-8") as f:
    f.write("\n".join(parts))
EOF
soffice --headless "-env:UserInstallation=file://$work/profile" \
  --convert-to pdf:writer_web_pdf_Export --outdir "$work" "$work/report.html" >/dev/null 2>&1
mv "$work/report.pdf" "$out"
echo "$out: $(pdfinfo "$out" 2>/dev/null | awk '/^Pages:/ { print $2 }') pages"
