#!/usr/bin/python3
"""Round trip of precise Word conversions through a real client.

Each PDF (by default the fixtures in tests/fixtures/word) is converted in
precise mode with the command-line host; LibreOffice opens the .docx and prints
it back to PDF, and `pdftotext` reads both PDFs. For every line of the source
text the script looks for its words, in their order, in the text of the same
page of the printed copy (white space removed) and reports the share found; the
goal is at least 99 % on every file. python-docx then reads the package: a
refusal fails the file, and for the fixtures with tables the rows, columns,
spans and cell texts must be the source's, each text once.

    /usr/bin/python3 bench/word_roundtrip.py [--cli build/tools/tolvex] [PDF...]

Needs LibreOffice (soffice), poppler-utils and python3-docx. Exit status 1
when a file misses its goals.
"""
import argparse
import os
import re
import subprocess
import sys
import tempfile

import docx

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "word")

# (row, column, row span, column span, text) of every cell of the fixtures'
# tables, as the scripts beside them drew them.
EXPECTED_TABLES = {
    "merged_table.pdf": [(4, 3, [
        (0, 0, 2, 1, "Region"), (0, 1, 1, 2, "Sales"),
        (1, 1, 1, 1, "2022"), (1, 2, 1, 1, "2023"),
        (2, 0, 1, 1, "North"), (2, 1, 1, 1, "120"), (2, 2, 1, 1, "135"),
        (3, 0, 1, 1, "South"), (3, 1, 1, 1, "98"), (3, 2, 1, 1, "110"),
    ])],
    "table.pdf": [(5, 4, [
        (0, 0, 2, 1, "Course"), (0, 1, 1, 2, "Monday"), (0, 3, 1, 1, "Tuesday"),
        (1, 1, 1, 1, "Morning"), (1, 2, 1, 1, "Afternoon"), (1, 3, 1, 1, "Morning"),
        (2, 0, 1, 1, "Algebra"), (2, 1, 1, 1, "Room 1"), (2, 2, 1, 1, "Room 2"),
        (2, 3, 1, 1, "Room 3"),
        (3, 0, 1, 1, "Biology"), (3, 1, 1, 2, "Laboratory"), (3, 3, 1, 1, "Room 4"),
        (4, 0, 1, 1, "Chemistry"), (4, 1, 1, 1, "Room 5"), (4, 2, 1, 1, "Room 6"),
        (4, 3, 1, 1, "Laboratory"),
    ])],
}


def run(args, **kwargs):
    return subprocess.run(args, check=True, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          **kwargs)


def page_texts(pdf):
    text = run(["pdftotext", "-enc", "UTF-8", pdf, "-"]).stdout.decode("utf-8")
    pages = text.split("\f")
    if pages and not pages[-1].strip():
        pages.pop()
    return pages


def words_found(source_pages, copy_pages):
    """(words found, words) over the source's lines, each line's words sought in
    order in the copy's page with white space removed."""
    found = total = 0
    for index, page in enumerate(source_pages):
        copy = re.sub(r"\s+", "", copy_pages[index]) if index < len(copy_pages) else ""
        for line in page.splitlines():
            at = 0
            for word in line.split():
                total += 1
                hit = copy.find(word, at)
                if hit >= 0:
                    found += 1
                    at = hit + len(word)
    return found, total


def table_cells(table):
    """(rows, columns, cells, texts) of a python-docx table: every cell once, at
    its top-left grid position with its spans, and the non-empty texts of all
    the table's cell elements (a position that a cell merged from above covers
    holds an element of its own, which must stay empty)."""
    cells = []
    texts = []
    above = {}  # grid column -> index of the cell whose element started there
    rows = table._tbl.tr_lst
    columns = len(table._tbl.tblGrid.gridCol_lst)
    for r, tr in enumerate(rows):
        c = 0
        for tc in tr.tc_lst:
            span = tc.grid_span
            text = docx.table._Cell(tc, table).text.strip()
            if text:
                texts.append(text)
            if tc.vMerge == "continue" and c in above:
                row, col, row_span, col_span, first = cells[above[c]]
                cells[above[c]] = (row, col, row_span + 1, col_span, first)
            else:
                cells.append((r, c, 1, span, text))
                for k in range(c, c + span):
                    above[k] = len(cells) - 1
            c += span
    return len(rows), columns, sorted(cells), sorted(texts)


def check_tables(name, package):
    expected = EXPECTED_TABLES.get(name)
    if expected is None:
        return []
    tables = package.tables
    if len(tables) != len(expected):
        return ["%d tables instead of %d" % (len(tables), len(expected))]
    problems = []
    for table, (rows, columns, cells) in zip(tables, expected):
        got_rows, got_columns, got_cells, got_texts = table_cells(table)
        if (got_rows, got_columns) != (rows, columns):
            problems.append("grid %d x %d instead of %d x %d" % (got_rows, got_columns, rows,
                                                                  columns))
        if got_cells != sorted(cells):
            problems.append("cells %s instead of %s" % (got_cells, sorted(cells)))
        if got_texts != sorted(cell[4] for cell in cells):
            problems.append("cell texts %s, each expected once" % got_texts)
    return problems


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--cli", default=os.path.join(ROOT, "build", "tools", "tolvex"))
    parser.add_argument("pdfs", nargs="*")
    options = parser.parse_args()
    pdfs = options.pdfs or sorted(os.path.join(FIXTURES, f) for f in os.listdir(FIXTURES)
                                  if f.endswith(".pdf"))
    failed = False
    with tempfile.TemporaryDirectory() as work:
        profile = "file://" + os.path.join(work, "profile")
        print("%-20s %8s %8s %8s  %s" % ("file", "words", "found", "share", "tables"))
        all_found = all_total = 0
        for pdf in pdfs:
            name = os.path.basename(pdf)
            out = os.path.join(work, name[:-4] + ".docx")
            run([options.cli, "word", pdf, out])
            run(["soffice", "-env:UserInstallation=" + profile, "--headless", "--convert-to",
                 "pdf", "--outdir", os.path.join(work, "back"), out])
            back = os.path.join(work, "back", name[:-4] + ".pdf")
            found, total = words_found(page_texts(pdf), page_texts(back))
            all_found += found
            all_total += total
            share = found / total if total else 1.0
            try:
                problems = check_tables(name, docx.Document(out))
            except Exception as error:  # python-docx refused the package
                problems = ["python-docx: %s" % error]
            if share < 0.99 or problems:
                failed = True
            print("%-20s %8d %8d %7.2f%%  %s" % (name, total, found, 100 * share,
                                                "; ".join(problems) if problems else "ok"))
        if all_total:
            print("all: %d of %d words (%.2f%%)" % (all_found, all_total,
                                                    100 * all_found / all_total))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
