#!/bin/sh
# Makes report.pdf, the sample that scripts/demo converts, from report.html with
# LibreOffice (imported as a Writer document, exported as PDF).
set -e
cd "$(dirname "$0")"
libreoffice --headless --infilter="HTML (StarWriter)" --convert-to pdf --outdir . report.html \
  >/dev/null 2>&1
