#!/usr/bin/python3
"""Opens workbooks with openpyxl and compares them with LibreOffice's reading.

    bench/check_excel.py OUTPUT_DIR CSV_DIR

OUTPUT_DIR holds the workbooks (NAME.xlsx); CSV_DIR what LibreOffice made of
them, one CSV per sheet (NAME-SHEET.csv). For each workbook: openpyxl must load
it, LibreOffice must have written a CSV for every sheet, and both must read the
same grid: the same cells up to the last one that is not empty, numbers equal as
numbers, texts equal as texts. Prints one line per workbook and the names of
those refused or read differently; exit status 1 when there is one. Run by
bench/check_excel.sh.
"""
import csv
import math
import os
import sys

import openpyxl


def as_number(text):
    try:
        value = float(text)
    except ValueError:
        return None
    return value if math.isfinite(value) else None


def same_value(ours, theirs):
    """openpyxl's value and LibreOffice's CSV text of one cell."""
    if ours is None:
        return theirs == ""
    if isinstance(ours, (int, float)) and not isinstance(ours, bool):
        number = as_number(theirs)
        return number is not None and math.isclose(number, float(ours), rel_tol=1e-9, abs_tol=1e-12)
    # LibreOffice writes line breaks in a cell as LF; texts are compared as they are.
    return str(ours).replace("\r\n", "\n") == theirs.replace("\r\n", "\n")


def trimmed(rows):
    """The rows without empty cells at their ends and without empty rows at the end."""
    out = []
    for row in rows:
        row = list(row)
        while row and (row[-1] is None or row[-1] == ""):
            row.pop()
        out.append(row)
    while out and not out[-1]:
        out.pop()
    return out


def compare_sheet(sheet, csv_path):
    with open(csv_path, newline="", encoding="utf-8") as handle:
        theirs = trimmed(csv.reader(handle))
    ours = trimmed(sheet.iter_rows(values_only=True))
    for r in range(max(len(ours), len(theirs))):
        a = ours[r] if r < len(ours) else []
        b = theirs[r] if r < len(theirs) else []
        for c in range(max(len(a), len(b))):
            x = a[c] if c < len(a) else None
            y = b[c] if c < len(b) else ""
            if not same_value(x, y):
                return f"cell {openpyxl.utils.get_column_letter(c + 1)}{r + 1}: {x!r} / {y!r}"
    return None


def main():
    output_dir, csv_dir = sys.argv[1], sys.argv[2]
    problems = []
    for name in sorted(os.listdir(output_dir)):
        if not name.endswith(".xlsx"):
            continue
        base = name[: -len(".xlsx")]
        try:
            workbook = openpyxl.load_workbook(os.path.join(output_dir, name))
        except Exception as error:  # openpyxl refuses the package
            problems.append(f"{name}: openpyxl refuses it: {error}")
            print(f"{name}: openpyxl refuses it: {error}")
            continue
        verdict = "ok"
        sheets = workbook.worksheets
        for sheet in sheets:
            csv_path = os.path.join(csv_dir, f"{base}-{sheet.title}.csv")
            if len(sheets) == 1 and not os.path.exists(csv_path):
                csv_path = os.path.join(csv_dir, f"{base}.csv")
            if not os.path.exists(csv_path):
                verdict = f"LibreOffice wrote nothing for sheet {sheet.title!r}"
                break
            difference = compare_sheet(sheet, csv_path)
            if difference:
                verdict = f"sheet {sheet.title!r} read differently, {difference}"
                break
        cells = sum(sheet.max_row * sheet.max_column for sheet in sheets)
        print(f"{name}: {len(sheets)} sheets, {cells} cells in their ranges: {verdict}")
        if verdict != "ok":
            problems.append(f"{name}: {verdict}")
    print(f"{len(problems)} refused or read differently")
    for problem in problems:
        print("  " + problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
