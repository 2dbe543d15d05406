#!/usr/bin/env python3
"""Writes the hand-made regression inputs of fuzz/regressions/<harness>/.

Crashers and timeouts that libFuzzer finds are copied into the folder of their
harness as they are (crash-*, timeout-*, oom-*); the inputs this script writes
stand for the hostile files found outside the fuzzer: each made one harness
fail, hang or run for seconds before its mend. The replay tests
(fuzz_regressions.<harness>, fuzz/CMakeLists.txt) run every file of a folder.

    fuzz/regressions/make_regressions.py
"""
import os
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
SEPARATOR = b"\xff\xfe\xfd\xfc"


def write(harness, name, data):
    folder = os.path.join(HERE, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, name), "wb") as out:
        out.write(data)


def pdf(objects, trailer=b"/Root 1 0 R"):
    """A file of numbered object bodies (a stream body as (dict, data))."""
    out = bytearray(b"%PDF-1.7\n%\xe2\xe3\xcf\xd3\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        if isinstance(body, tuple):
            entries, data = body
            body = b"<< %s /Length %d >>\nstream\n" % (entries, len(data)) + data + b"\nendstream"
        out += b"%d 0 obj\n" % number + body + b"\nendobj\n"
    xref = len(out)
    out += b"xref\n0 %d\n0000000000 65535 f \n" % (len(objects) + 1)
    for offset in offsets:
        out += b"%010d 00000 n \n" % offset
    out += b"trailer\n<< /Size %d %s >>\nstartxref\n%d\n%%%%EOF\n" % (
        len(objects) + 1, trailer, xref)
    return bytes(out)


FONT = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>"


def page(content, resources=b"/Font << /F1 5 0 R >>", media=b"[0 0 612 792]", extra=()):
    return [b"<< /Type /Catalog /Pages 2 0 R >>",
            b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
            b"<< /Type /Page /Parent 2 0 R /MediaBox %s /Resources << %s >> /Contents 4 0 R >>"
            % (media, resources),
            content, FONT] + list(extra)


def open_document():
    # 201 FlateDecode filters: each step was capped, their number was not.
    data = b"BT /F1 12 Tf 72 700 Td (chain) Tj ET"
    for _ in range(201):
        data = zlib.compress(data)
    write("open_document", "filter-chain-201.pdf",
          pdf(page((b"/Filter [" + b"/FlateDecode " * 201 + b"]", data))))
    # One bad token in the page, the widths and the catalog.
    objects = page((b"", b"BT /F1 12 Tf 72 700 Td (AB) Tj ET"), media=b"[0 0 612 792 } ]")
    objects[0] = b"<< /Type /Catalog /Pages 2 0 R /OpenAction [3 0 R /Fit } ] >>"
    objects[4] = b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica /FirstChar 65 " \
                 b"/LastChar 66 /Widths [500 } 600] >>"
    write("open_document", "bad-tokens.pdf", pdf(objects))
    write("open_document", "exponent-media-box.pdf",
          pdf(page((b"", b"BT /F1 12 Tf 72 700 Td (x) Tj ET"), media=b"[0 0 1e30 1e30]")))
    # Encrypt entries that lead nowhere, to no dictionary, or to another handler.
    plain = page((b"", b"BT /F1 12 Tf 72 700 Td (x) Tj ET"))
    write("open_document", "encrypt-dangling.pdf", pdf(plain, b"/Root 1 0 R /Encrypt 99 0 R"))
    write("open_document", "encrypt-number.pdf", pdf(plain, b"/Root 1 0 R /Encrypt 7"))
    write("open_document", "encrypt-pubsec.pdf",
          pdf(plain + [b"<< /Filter /Adobe.PubSec /V 4 >>"], b"/Root 1 0 R /Encrypt 6 0 R"))
    # A page of 200,000 shown strings, the shape of the page that once took
    # gigabytes (ten million of them).
    runs = b"BT /F1 12 Tf " + b"1 0 Td (x) Tj " * 200000 + b"ET"
    write("open_document", "many-runs.pdf",
          pdf(page((b"/Filter /FlateDecode", zlib.compress(runs, 9)))))


def parse_objects():
    write("parse_objects", "stray-tokens.txt",
          b"1 0 obj [1e5] endobj 2 0 obj [1 2 } 3] endobj 3 0 obj << /A ] } 1 /B >> endobj\n"
          b"4 0 obj [1 2 endobj 5 0 obj << /A [0 0 1e30 1E-400 1e99999 -.5e+3] >> endobj\n"
          b"6 0 obj [[[<< /K endobj")


def filters():
    # FlateDecode then ASCIIHexDecode (chain byte 0x30), no predictor.
    write("filters", "flate-then-hex.bin", b"\x30\x00\x00\x01" + zlib.compress(b"414243>"))


def content_page():
    resources = b"<< /Font << /F1 1 0 R >> /XObject << /X 2 0 R >> >>"
    content = b"BT /F1 12 Tf " + b"1 0 Td (x) Tj " * 20000 + b"ET /X Do"
    form = b"<< /Type /XObject /Subtype /Form /BBox [0 0 10 10] /Resources " \
           b"<< /XObject << /X 2 0 R >> >> /Length 16 >> stream\n0 0 m 5 5 l S /X Do\nendstream"
    write("content_page", "runs-and-recursive-form.bin",
          resources + SEPARATOR + content + SEPARATOR + FONT + SEPARATOR + form)
    write("content_page", "bad-operands.bin",
          b"<< >>" + SEPARATOR +
          b"q 1e30 0 0 1e30 0 0 cm [1 2 } 3] TJ 0 0 m 1e308 1e308 l S BI /W 1e9 /H 1e9 ID x EI Q")


def page_tables():
    grid = b"".join(b"%d 100 m %d 400 l S " % (x, x) for x in range(100, 501, 50))
    grid += b"".join(b"100 %d m 500 %d l S " % (y, y) for y in range(100, 401, 30))
    text = b"BT /F1 9 Tf " + b"".join(
        b"1 0 0 1 %d %d Tm (%d) Tj " % (x + 5, y + 10, x * y) for x in range(100, 500, 50)
        for y in range(100, 400, 30)) + b"ET"
    write("page_tables", "ruled-grid.bin",
          b"<< /Font << /F1 1 0 R >> >>" + SEPARATOR + grid + text + SEPARATOR + FONT)


def ocr_json():
    write("ocr_json", "deep-nesting.json", b"[" * 100000)
    write("ocr_json", "bad-utf8.json", b'{"pages":[{"lines":[{"text":"\xff\xfe"}]}]}')
    write("ocr_json", "unterminated.json", b'{"pages":[{"page":1,"lines":[{"text":"abc')


def xml_escapes():
    write("xml_escapes", "controls-and-markup.bin",
          b"<a href=\"x\">&amp;\x00\x01\x0b\x1f\t\n\r\xef\xbf\xbe\xef\xbf\xbf\xed\xa0\x80\xff'")


if __name__ == "__main__":
    open_document()
    parse_objects()
    filters()
    content_page()
    page_tables()
    ocr_json()
    xml_escapes()
