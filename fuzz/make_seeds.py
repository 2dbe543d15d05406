#!/usr/bin/env python3
"""Seed corpora for the image and font harnesses, made from PDF files with qpdf.

    fuzz/make_seeds.py OUT_DIR FILE.pdf ...

Writes OUT_DIR/<harness>/ for image_xobject, font_dict, cff, sfnt, to_unicode,
ccitt and codecs: every image XObject and font object of the files with the
objects it reaches (numbered 1, 2, ... in the section format of
object_sections.h), the decoded font programs and ToUnicode maps, and the stored
data of fax, JPEG, JPEG 2000 and JBIG2 images with the parameter bytes their
harness reads. Needs qpdf 11 or later on PATH.
"""
import base64
import hashlib
import json
import os
import re
import subprocess
import sys

SEPARATOR = b"\xff\xfe\xfd\xfc"
MAX_SEED = 512 * 1024
MAX_OBJECTS = 32
REF = re.compile(r"^(\d+) (\d+) R$")


def qpdf_objects(path, decode):
    args = ["qpdf", "--json=2", "--json-stream-data=inline",
            "--decode-level=" + ("generalized" if decode else "none"), path, "-"]
    run = subprocess.run(args, capture_output=True)
    if run.returncode not in (0, 3) or not run.stdout:
        return {}
    try:
        document = json.loads(run.stdout)
    except ValueError:
        return {}
    objects = {}
    for key, value in document["qpdf"][1].items():
        m = re.match(r"^obj:(\d+) \d+ R$", key)
        if m:
            objects[int(m.group(1))] = value
    return objects


def refs_of(value, out):
    if isinstance(value, str):
        m = REF.match(value)
        if m:
            out.append(int(m.group(1)))
    elif isinstance(value, list):
        for item in value:
            refs_of(item, out)
    elif isinstance(value, dict):
        for key, item in value.items():
            if key != "/Parent":
                refs_of(item, out)


def body(obj):
    """The dictionary (or value) of an object, and its data when it is a stream."""
    if "stream" in obj:
        return obj["stream"]["dict"], base64.b64decode(obj["stream"].get("data") or "")
    return obj.get("value"), None


def closure(objects, start):
    order, queue = [], [start]
    while queue and len(order) < MAX_OBJECTS + 1:
        number = queue.pop(0)
        if number in order or number not in objects:
            continue
        order.append(number)
        found = []
        refs_of(body(objects[number])[0], found)
        queue.extend(found)
    return order


def name_text(name):
    out = "/"
    for ch in name[1:].encode("utf-8"):
        c = chr(ch)
        if 33 <= ch <= 126 and c not in "()<>[]{}/%#":
            out += c
        else:
            out += "#%02X" % ch
    return out


def string_text(data):
    return "<" + data.hex() + ">"


def pdf_value(value, numbers):
    if value is None:
        return "null"
    if value is True:
        return "true"
    if value is False:
        return "false"
    if isinstance(value, (int, float)):
        return repr(value)
    if isinstance(value, str):
        m = REF.match(value)
        if m:
            return "%d 0 R" % numbers.get(int(m.group(1)), 0)
        if value.startswith("n:"):
            value = value[2:]
        if value.startswith("/"):
            return name_text(value)
        if value.startswith("b:"):
            return "<" + value[2:] + ">"
        if value.startswith("u:"):
            text = value[2:]
            if all(32 <= ord(c) < 127 for c in text):
                return string_text(text.encode("ascii"))
            return string_text(b"\xfe\xff" + text.encode("utf-16-be"))
        return string_text(value.encode("utf-8"))
    if isinstance(value, list):
        return "[" + " ".join(pdf_value(v, numbers) for v in value) + "]"
    if isinstance(value, dict):
        return "<<" + "".join(" %s %s" % (name_text(k), pdf_value(v, numbers))
                              for k, v in value.items()) + " >>"
    return "null"


def object_text(obj, numbers):
    value, data = body(obj)
    if data is None:
        return pdf_value(value, numbers).encode("latin-1", "replace")
    entries = {k: v for k, v in value.items() if k != "/Length"}
    entries["/Length"] = len(data)
    return (pdf_value(entries, numbers).encode("latin-1", "replace") + b" stream\n" + data +
            b"\nendstream")


def sections_seed(objects, start, extra_sections):
    order = closure(objects, start)
    numbers = {n: i for i, n in enumerate(order)}  # the start object is section 0
    parts = [object_text(objects[start], numbers)] + extra_sections
    parts += [object_text(objects[n], numbers) for n in order[1:]]
    return SEPARATOR.join(parts)


def dict_of(obj):
    value = body(obj)[0]
    return value if isinstance(value, dict) else {}


def filters_of(d):
    f = d.get("/Filter")
    if isinstance(f, str):
        return [f]
    if isinstance(f, list):
        return [x for x in f if isinstance(x, str)]
    return []


def parms_of(d, objects):
    p = d.get("/DecodeParms")
    if isinstance(p, list):
        p = p[0] if p else None
    if isinstance(p, str) and REF.match(p):
        p = dict_of(objects.get(int(REF.match(p).group(1)), {}))
    return p if isinstance(p, dict) else {}


def number(value, fallback):
    return int(value) if isinstance(value, (int, float)) else fallback


def write(out_dir, harness, data):
    if not data or len(data) > MAX_SEED:
        return
    folder = os.path.join(out_dir, harness)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, hashlib.sha1(data).hexdigest()), "wb") as f:
        f.write(data)


def seeds_of(path, out_dir):
    raw = qpdf_objects(path, False)
    decoded = qpdf_objects(path, True)
    for n, obj in raw.items():
        d = dict_of(obj)
        if d.get("/Subtype") == "/Image" and "stream" in obj:
            write(out_dir, "image_xobject", sections_seed(raw, n, []))
            data = body(obj)[1]
            filters = filters_of(d)
            if filters == ["/CCITTFaxDecode"]:
                p = parms_of(d, raw)
                columns = number(p.get("/Columns"), 1728) & 0xFFFFF
                rows = number(p.get("/Rows"), number(d.get("/Height"), 0)) & 0xFFFFFF
                k = number(p.get("/K"), 0)
                flags = ((1 if p.get("/BlackIs1") is True else 0) |
                         (2 if p.get("/EncodedByteAlign") is True else 0) |
                         (4 if p.get("/EndOfLine") is True else 0))
                header = columns.to_bytes(3, "big") + rows.to_bytes(3, "big") + \
                    bytes([k & 0xFF, flags])
                write(out_dir, "ccitt", header + data)
            elif filters == ["/DCTDecode"]:
                write(out_dir, "codecs", b"\x00" + data)
            elif filters == ["/JPXDecode"]:
                write(out_dir, "codecs", b"\x01" + data)
            elif filters == ["/JBIG2Decode"]:
                globals_data = b""
                g = parms_of(d, raw).get("/JBIG2Globals")
                if isinstance(g, str) and REF.match(g):
                    g_obj = decoded.get(int(REF.match(g).group(1)))
                    if g_obj and "stream" in g_obj:
                        globals_data = body(g_obj)[1]
                write(out_dir, "codecs", b"\x02" + globals_data + SEPARATOR + data)
        if d.get("/Type") == "/Font" and "stream" not in obj:
            if d.get("/Subtype") == "/Type0":
                shown = bytes(b for i in range(48) for b in (i // 16, (i * 37) & 0xFF))
            else:
                shown = b"Hello, World! 0123 \xe9\xfc\x80\x95"
            write(out_dir, "font_dict", sections_seed(raw, n, [shown]))
        for key, harness in (("/FontFile3", "cff"), ("/FontFile2", "sfnt"),
                             ("/ToUnicode", "to_unicode")):
            ref = d.get(key)
            if isinstance(ref, str) and REF.match(ref):
                target = decoded.get(int(REF.match(ref).group(1)))
                if target and "stream" in target:
                    data = body(target)[1]
                    if key == "/FontFile3" and data[:4] == b"OTTO":
                        write(out_dir, "sfnt", data)
                    else:
                        write(out_dir, harness, data)


def main():
    if len(sys.argv) < 3:
        sys.exit(__doc__)
    out_dir = sys.argv[1]
    for path in sys.argv[2:]:
        seeds_of(path, out_dir)


if __name__ == "__main__":
    main()
