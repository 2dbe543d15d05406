#!/usr/bin/env python3
"""Checks that the text runs of each page hold the words pdftotext finds there.

For every file of the corpus manifest (or the files given), every page is
interpreted with `tolvex-dump content` and extracted with `pdftotext -f N -l N`.
The check is loose and order-free: each word of pdftotext's page text (split at
white space, compared after NFKC normalisation, without punctuation at its ends)
must occur in the page's run texts joined together, white space removed
(hyphens and format characters such as bidi marks are dropped on both sides,
since pdftotext joins words hyphenated at a line end). Invisible text (render
modes 3 and 7), which the dump records as runs marked invisible, counts. Prints
per file the share of words found and the first missing ones, and a summary.

    bench/content_words_vs_pdftotext.py [--dump DUMP] [--corpus DIR] [FILE...]

Files where pdftotext finds no words are skipped (pages without text). Needs
pdftotext (poppler-utils); not run in CI.
"""
import argparse
import json
import os
import subprocess
import sys

from corpus_words import clean, corpus_entries, default_corpus, words_of


def normalise(text):
    return "".join(clean(text).split())


def pdftotext_pages(path, password, count):
    pages = []
    for page in range(1, count + 1):
        args = ["pdftotext", "-q", "-f", str(page), "-l", str(page)]
        if password is not None:
            args += ["-upw", password]
        result = subprocess.run(args + [path, "-"], capture_output=True)
        pages.append(result.stdout.decode("utf-8", "replace"))
    return pages


def dump_pages(dump, path, password):
    args = [dump, "content", path]
    if password is not None:
        args += ["--password", password]
    result = subprocess.run(args, capture_output=True)
    pages = {}
    for line in result.stdout.decode("utf-8", "replace").splitlines():
        record = json.loads(line)
        pages[record["page"]] = normalise("".join(run["text"] for run in record["runs"]))
    return pages


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--dump", default=os.path.join(here, "..", "build", "tools", "tolvex-dump"))
    parser.add_argument("--corpus", default=default_corpus(here))
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    entries = corpus_entries(options.corpus, options.files)

    total_words = total_found = checked_files = 0
    for path, password in entries:
        ours = dump_pages(options.dump, path, password)
        if not ours:
            continue
        theirs = pdftotext_pages(path, password, max(ours))
        words = found = 0
        missing = []
        for number, text in enumerate(theirs, start=1):
            runs = ours.get(number, "")
            for word in words_of(text):
                words += 1
                if word in runs:
                    found += 1
                elif len(missing) < 5:
                    missing.append(f"p{number}:{word}")
        if words == 0:
            continue
        checked_files += 1
        total_words += words
        total_found += found
        name = os.path.relpath(path, options.corpus) if path.startswith(options.corpus) else path
        print(f"{name:60} {found:7}/{words:<7} {100.0 * found / words:6.2f}%  {' '.join(missing)}")
    if total_words:
        print(f"{checked_files} files, {total_found}/{total_words} words found "
              f"({100.0 * total_found / total_words:.2f}%)")
    return 0


if __name__ == "__main__":
    sys.exit(main())
