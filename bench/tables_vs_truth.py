#!/usr/bin/env python3
"""Scores detected tables against the ground truth of a table corpus.

    bench/tables_vs_truth.py [--dump DUMP] [--dir DIR] [--mode excel|flowing|precise|all]
                             [--verbose] [FILE...]
    bench/tables_vs_truth.py --pages [--dump DUMP] [--corpus DIR]

Scoring (the default): every PDF of DIR (default ../shared/corpus/tables) is run
through `tolvex-dump tables` (the Excel entry point unless --mode says otherwise)
and compared with its ground truth, which is one of:
  NAME.csv            one table on page 1;
  NAME.tN.csv         table N on page 1;
  NAME-str.xml        the cells of each table with their rows, columns and page.
A detected table becomes a grid with each cell's text at its top-left position
(the positions a span covers stay empty, as they do in the truth). Detected and
true tables of a page are paired greedily by the number of cells read right.
For a pair, the rows of the two grids are aligned in order (a dynamic programme
over row similarity), then the columns under that row alignment, then the rows
again under the column alignment, until nothing changes; a true cell is read
right when the aligned detected cell holds the same text (compared after NFKC
with all white space removed). Printed per file and in all:
  cells   true non-empty cells read right / true non-empty cells (all true
          tables, a missed table counting 0);
  prec    detected non-empty cells that read right / detected non-empty cells
          of the paired tables;
  found   true tables whose paired table reads at least a tenth of its cells right;
  split   detected tables left unpaired whose texts mostly occur in a true table
          of the page (a piece of a table found twice);
  false   other unpaired detected tables (no true table holds their text).

--pages lists, for every file of the corpus manifest and each of the three
entry points, the pages that yield tables with each table's rows x columns; run
it before and after a change and compare the lists.
"""
import argparse
import csv
import glob
import json
import os
import re
import subprocess
import sys
import unicodedata
import xml.etree.ElementTree as ET

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)
MODES = ("excel", "flowing", "precise")


def norm(text):
    text = unicodedata.normalize("NFKC", text or "")
    return "".join(text.split())


def dump_tables(dump, path, mode, password=None):
    """Per page number (1-based), the list of detected tables as text grids."""
    args = [dump, "tables", path, "--mode", mode]
    if password is not None:
        args += ["--password", password]
    result = subprocess.run(args, capture_output=True, timeout=600)
    pages = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        line = line.strip()
        if not line.startswith("{"):
            continue
        record = json.loads(line)
        grids = []
        for table in record.get("tables", []):
            rows, cols = table["rows"], table["columns"]
            grid = [["" for _ in range(cols)] for _ in range(rows)]
            for cell in table["cells"]:
                r, c = cell["row"], cell["column"]
                if 0 <= r < rows and 0 <= c < cols:
                    grid[r][c] = cell.get("text", "")
            grids.append(grid)
        pages[record["page"]] = grids
    return pages, result.returncode


def truth_of(pdf):
    """Per page number, the list of true tables as text grids."""
    base = pdf[:-4]
    tables = {}
    single = base + ".csv"
    numbered = sorted(glob.glob(glob.escape(base) + ".t*.csv"),
                      key=lambda p: int(re.search(r"\.t(\d+)\.csv$", p).group(1)))
    for path in ([single] if os.path.exists(single) else []) + numbered:
        with open(path, encoding="utf-8", newline="") as f:
            tables.setdefault(1, []).append([row for row in csv.reader(f)])
    xml = base + "-str.xml"
    if os.path.exists(xml):
        for table in ET.parse(xml).getroot().iter("table"):
            for region in table.iter("region"):
                page = int(region.get("page", "1"))
                cells = []
                for cell in region.iter("cell"):
                    r, c = int(cell.get("start-row")), int(cell.get("start-col"))
                    cells.append((r, c, cell.findtext("content") or ""))
                if not cells:
                    continue
                rows = max(r for r, _, _ in cells) + 1
                cols = max(c for _, c, _ in cells) + 1
                grid = [["" for _ in range(cols)] for _ in range(rows)]
                for r, c, text in cells:
                    grid[r][c] = text
                tables.setdefault(page, []).append(grid)
    return tables


def normalised(grid):
    width = max((len(row) for row in grid), default=0)
    return [[norm(row[c]) if c < len(row) else "" for c in range(width)] for row in grid]


def align(n, m, score):
    """Monotone alignment of 0..n-1 with 0..m-1 maximising the summed score."""
    best = [[0] * (m + 1) for _ in range(n + 1)]
    for i in range(n - 1, -1, -1):
        for j in range(m - 1, -1, -1):
            best[i][j] = max(best[i + 1][j], best[i][j + 1], best[i + 1][j + 1] + score(i, j))
    pairs, i, j = {}, 0, 0
    while i < n and j < m:
        s = score(i, j)
        if s > 0 and best[i][j] == best[i + 1][j + 1] + s:
            pairs[i] = j
            i, j = i + 1, j + 1
        elif best[i][j] == best[i + 1][j]:
            i += 1
        else:
            j += 1
    return pairs


def match(truth, found):
    """Number of true non-empty cells that the detected grid reads right."""
    if not truth or not found or not truth[0] or not found[0]:
        return 0
    nt, nf = len(truth[0]), len(found[0])

    def row_overlap(i, j):
        a = [t for t in truth[i] if t]
        b = [t for t in found[j] if t]
        common = 0
        for t in a:
            if t in b:
                b.remove(t)
                common += 1
        return common

    rows = align(len(truth), len(found), row_overlap)
    cols = {}
    for _ in range(6):
        def col_score(c, d):
            return sum(1 for i, j in rows.items() if truth[i][c] and truth[i][c] == found[j][d])
        new_cols = align(nt, nf, col_score)

        def row_score(i, j):
            return sum(1 for c, d in new_cols.items() if truth[i][c] and truth[i][c] == found[j][d])
        new_rows = align(len(truth), len(found), row_score)
        if new_cols == cols and new_rows == rows:
            break
        cols, rows = new_cols, new_rows
    return sum(1 for i, j in rows.items() for c, d in cols.items()
               if truth[i][c] and truth[i][c] == found[j][d])


def filled(grid):
    return sum(1 for row in grid for t in row if t)


def score_file(dump, pdf, mode, verbose):
    truth = {p: [normalised(g) for g in gs] for p, gs in truth_of(pdf).items()}
    detected, status = dump_tables(dump, pdf, mode)
    detected = {p: [normalised(g) for g in gs] for p, gs in detected.items()}
    total = {"right": 0, "cells": 0, "det_right": 0, "det_cells": 0,
             "tables": 0, "found": 0, "split": 0, "false": 0}
    notes = []
    for page in sorted(set(truth) | set(detected)):
        ts, ds = truth.get(page, []), detected.get(page, [])
        total["tables"] += len(ts)
        total["cells"] += sum(filled(t) for t in ts)
        pairs = sorted(((match(t, d), ti, di) for ti, t in enumerate(ts) for di, d in enumerate(ds)),
                       reverse=True)
        used_t, used_d = set(), set()
        for right, ti, di in pairs:
            if right == 0 or ti in used_t or di in used_d:
                continue
            used_t.add(ti)
            used_d.add(di)
            total["right"] += right
            total["det_right"] += right
            total["det_cells"] += filled(ds[di])
            if right * 10 >= filled(ts[ti]):
                total["found"] += 1
            notes.append(f"p{page} truth {ti + 1} ({len(ts[ti])}x{len(ts[ti][0]) if ts[ti] else 0}) "
                         f"<- table {di + 1} ({len(ds[di])}x{len(ds[di][0]) if ds[di] else 0}): "
                         f"{right}/{filled(ts[ti])} right")
        words = {t for grid in ts for row in grid for t in row if t}
        for di, d in enumerate(ds):
            if di in used_d:
                continue
            texts = [t for row in d for t in row if t]
            inside = sum(1 for t in texts if t in words or any(t in w for w in words))
            kind = "split" if texts and inside * 2 >= len(texts) else "false"
            total[kind] += 1
            notes.append(f"p{page} table {di + 1} ({len(d)}x{len(d[0]) if d else 0}): {kind}")
        for ti in range(len(ts)):
            if ti not in used_t:
                notes.append(f"p{page} truth {ti + 1}: missed")
    if status != 0:
        notes.append(f"tolvex-dump exit status {status}")
    return total, notes


def ratio(a, b):
    return f"{a / b:.2f}" if b else "-"


def run_scores(args):
    files = args.files or sorted(glob.glob(os.path.join(args.dir, "*.pdf")))
    modes = MODES if args.mode == "all" else (args.mode,)
    for mode in modes:
        print(f"mode {mode}")
        print(f"  {'file':28} {'cells':>5} {'prec':>5} {'found':>6} {'split':>5} {'false':>5}")
        grand = None
        for pdf in files:
            total, notes = score_file(args.dump, pdf, mode, args.verbose)
            grand = dict(total) if grand is None else {k: grand[k] + total[k] for k in grand}
            print(f"  {os.path.basename(pdf):28} {ratio(total['right'], total['cells']):>5} "
                  f"{ratio(total['det_right'], total['det_cells']):>5} "
                  f"{total['found']:>3}/{total['tables']:<2} {total['split']:>5} {total['false']:>5}")
            if args.verbose:
                for note in notes:
                    print(f"      {note}")
        if grand:
            print(f"  {'all':28} {ratio(grand['right'], grand['cells']):>5} "
                  f"{ratio(grand['det_right'], grand['det_cells']):>5} "
                  f"{grand['found']:>3}/{grand['tables']:<2} {grand['split']:>5} {grand['false']:>5}"
                  f"   ({grand['right']}/{grand['cells']} cells)")


def run_pages(args):
    manifest = os.path.join(args.corpus, "manifest.tsv")
    with open(manifest, encoding="utf-8") as f:
        entries = [line.rstrip("\n").split("\t") for line in f if line.strip()]
    for entry in entries[1:]:
        path, password = entry[0], entry[1] if len(entry) > 1 else "-"
        for mode in MODES:
            pages, status = dump_tables(args.dump, os.path.join(args.corpus, path), mode,
                                        None if password == "-" else password)
            listed = [f"{p}:" + ",".join(f"{len(g)}x{len(g[0]) if g else 0}" for g in gs)
                      for p, gs in sorted(pages.items()) if gs]
            print(f"{path}\t{mode}\t{' '.join(listed) or '-'}"
                  + (f"\t(exit {status})" if status != 0 else ""))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    parser.add_argument("--dump", default=os.path.join(ROOT, "build", "tools", "tolvex-dump"))
    parser.add_argument("--dir", default=os.path.join(ROOT, "..", "shared", "corpus", "tables"))
    parser.add_argument("--corpus", default=os.path.join(ROOT, "..", "shared", "corpus"))
    parser.add_argument("--mode", default="excel", choices=MODES + ("all",))
    parser.add_argument("--pages", action="store_true", help="list the pages with tables")
    parser.add_argument("--verbose", action="store_true")
    parser.add_argument("files", nargs="*")
    args = parser.parse_args()
    if not os.access(args.dump, os.X_OK):
        sys.exit(f"no tolvex-dump at {args.dump}")
    if args.pages:
        run_pages(args)
    else:
        run_scores(args)


if __name__ == "__main__":
    main()
