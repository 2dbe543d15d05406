#!/usr/bin/env bash
# One page of millions of shown strings ("1 0 Td (x) Tj" ten million times, a
# 270 kB file made here, not kept): converts it to text with the command-line
# host and with `pdftotext`, and prints both wall times, their ratio (at most 3
# is the goal) and both peak memories (ours below 1 GB is the goal). The page
# records at most kPageRecordBytes (src/content/limits.h), so it converts within
# a fixed budget; the characters each tool wrote are printed too. Then converts
# it once more under address-space limits of 2 GB and 700 MiB, which must
# succeed or fail with a message ("out of memory" for the smaller), never abort.
#
#   bench/page_runs_vs_pdftotext.sh [CLI] [RUNS] [STRINGS]
#
# CLI defaults to build/tools/tolvex (a release build: scripts/build); RUNS
# (default 3) runs each, STRINGS (default 10000000) strings on the page.
set -euo pipefail
export LC_ALL=C
cd "$(dirname "$0")/.."
. bench/common.sh
cli=${1:-build/tools/tolvex}
runs=${2:-3}
strings=${3:-10000000}
need_tool pdftotext
need_gnu_time
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

/usr/bin/python3 - "$work/page.pdf" "$strings" <<'PYTHON'
import sys, zlib
path, count = sys.argv[1], int(sys.argv[2])
content = b"BT /F1 12 Tf " + b"1 0 Td (x) Tj " * count + b"ET"
data = zlib.compress(content, 9)
objects = [
    b"<< /Type /Catalog /Pages 2 0 R >>",
    b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
    b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] "
    b"/Resources << /Font << /F1 5 0 R >> >> /Contents 4 0 R >>",
    b"<< /Filter /FlateDecode /Length %d >>\nstream\n" % len(data) + data + b"\nendstream",
    b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
]
out = bytearray(b"%PDF-1.7\n")
offsets = []
for number, body in enumerate(objects, 1):
    offsets.append(len(out))
    out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
xref = len(out)
out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
for offset in offsets:
    out += b"%010d 00000 n \n" % offset
out += b"trailer\n<< /Size %d /Root 1 0 R >>\nstartxref\n%d\n%%%%EOF\n" % (len(objects) + 1, xref)
open(path, "wb").write(out)
PYTHON

mib() { awk -v k="$1" 'BEGIN { printf "%.1f", k / 1024 }'; }

ours=$(best_time "$cli" text "$work/page.pdf" "$work/ours.txt")
theirs=$(best_time pdftotext "$work/page.pdf" "$work/theirs.txt")
ours_peak=$(peak_kib "$cli" text "$work/page.pdf" "$work/ours.txt") || true
theirs_peak=$(peak_kib pdftotext "$work/page.pdf" "$work/theirs.txt") || true
printf '%-10s %10s %10s %12s\n' tool "time (s)" "peak MiB" characters
printf '%-10s %10s %10s %12s\n' tolvex "$ours" "$(mib "$ours_peak")" "$(wc -c <"$work/ours.txt")"
printf '%-10s %10s %10s %12s\n' pdftotext "$theirs" "$(mib "$theirs_peak")" \
  "$(wc -c <"$work/theirs.txt")"
echo "time ratio: $(ratio "$ours" "$theirs")"
echo "peak memory below 1 GB: $(awk -v k="$ours_peak" 'BEGIN { print (k * 1024 < 1e9 ? "yes" : "no") }')"

# Under an address-space limit the conversion succeeds, or fails with a message
# ("out of memory" where the limit is too small for the page's records); an
# abort (status 134) or another signal fails the script.
for limit_kib in 2097152 716800; do
  status=0
  (ulimit -v "$limit_kib" && "$cli" text "$work/page.pdf" "$work/limited.txt") 2>"$work/err" ||
    status=$?
  if [ "$status" -ge 128 ]; then
    echo "under a limit of $((limit_kib / 1024)) MiB: killed by signal $((status - 128))" >&2
    cat "$work/err" >&2
    exit 1
  fi
  echo "under a limit of $((limit_kib / 1024)) MiB: exit status $status $(tr '\n' ' ' <"$work/err" | head -c 200)"
done
