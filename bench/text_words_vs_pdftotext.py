#!/usr/bin/env python3
"""Word recall and precision of `tolvex text` against `pdftotext`.

Every file of the corpus manifest (or the files given) is converted with the
command-line host (`tolvex text`) and with `pdftotext`; both texts are cut into
words at white space, each word compared after NFKC normalisation, without
punctuation at its ends, hyphens and format characters (bidi marks). The words
are compared as multisets per file: recall is the share of pdftotext's words
that our text holds, precision the share of our words that pdftotext's text
holds. Prints one line per file (with a few missing and extra words) and the
figures over all files. Files where neither tool finds a word are skipped.

    bench/text_words_vs_pdftotext.py [--cli CLI] [--corpus DIR] [--save DIR]
                                     [--peer mutool] [FILE...]

--save keeps our text of each file (for comparing two builds); --peer scores
`mutool draw -F txt` against pdftotext in the same way, as a reference figure.
Needs pdftotext (poppler-utils), and mupdf-tools for --peer; not run in CI.
"""
import argparse
import collections
import os
import subprocess
import sys
import tempfile

from corpus_words import corpus_entries, default_corpus, words_of


def run_text(args, output):
    try:
        subprocess.run(args, capture_output=True, timeout=600)
    except subprocess.TimeoutExpired:
        return ""
    try:
        with open(output, "rb") as handle:
            return handle.read().decode("utf-8", "replace")
    except OSError:
        return ""


def ours(cli, path, password, output):
    args = [cli, "text", path, output]
    if password is not None:
        args += ["--password", password]
    if os.path.exists(output):
        os.remove(output)
    return run_text(args, output)


def pdftotext(path, password, output):
    args = ["pdftotext", "-q", "-enc", "UTF-8"]
    if password is not None:
        args += ["-upw", password]
    return run_text(args + [path, output], output)


def mutool(path, password, output):
    args = ["mutool", "draw", "-q", "-F", "txt", "-o", output]
    if password is not None:
        args += ["-p", password]
    return run_text(args + [path], output)


def score(candidate, reference):
    """(common, candidate count, reference count, missing sample, extra sample)."""
    cand = collections.Counter(candidate)
    ref = collections.Counter(reference)
    common = sum((cand & ref).values())
    missing = [w for w in reference if cand[w] < ref[w]][:4]
    extra = [w for w in candidate if ref[w] < cand[w]][:4]
    return common, len(candidate), len(reference), missing, extra


def percent(part, whole):
    return 100.0 * part / whole if whole else 100.0


def main():
    parser = argparse.ArgumentParser()
    here = os.path.dirname(os.path.abspath(__file__))
    parser.add_argument("--cli", default=os.path.join(here, "..", "build", "tools", "tolvex"))
    parser.add_argument("--corpus", default=default_corpus(here))
    parser.add_argument("--save")
    parser.add_argument("--peer", choices=["mutool"])
    parser.add_argument("files", nargs="*")
    options = parser.parse_args()
    entries = corpus_entries(options.corpus, options.files)
    if options.save:
        os.makedirs(options.save, exist_ok=True)

    totals = [0, 0, 0]
    peer_totals = [0, 0, 0]
    files = 0
    with tempfile.TemporaryDirectory() as work:
        for path, password in entries:
            name = os.path.relpath(path, options.corpus) if path.startswith(options.corpus) else path
            mine = ours(options.cli, path, password, os.path.join(work, "ours.txt"))
            theirs = pdftotext(path, password, os.path.join(work, "theirs.txt"))
            if options.save:
                target = os.path.join(options.save, name.replace("/", "__") + ".txt")
                with open(target, "w", encoding="utf-8") as handle:
                    handle.write(mine)
            common, count, reference, missing, extra = score(words_of(mine), words_of(theirs))
            if count == 0 and reference == 0:
                continue
            files += 1
            for i, value in enumerate((common, count, reference)):
                totals[i] += value
            line = (f"{name:58} R {percent(common, reference):6.2f}% "
                    f"P {percent(common, count):6.2f}%  ({count}/{reference})")
            if options.peer:
                text = mutool(path, password, os.path.join(work, "peer.txt"))
                pc, pn, pr, _, _ = score(words_of(text), words_of(theirs))
                for i, value in enumerate((pc, pn, pr)):
                    peer_totals[i] += value
                line += f"  peer R {percent(pc, pr):6.2f}% P {percent(pc, pn):6.2f}%"
            if missing:
                line += "  -" + " -".join(missing)
            if extra:
                line += "  +" + " +".join(extra)
            print(line)
    common, count, reference = totals
    print(f"{files} files: recall {percent(common, reference):.2f}% "
          f"precision {percent(common, count):.2f}% ({common} common, {count} ours, "
          f"{reference} pdftotext)")
    if options.peer:
        pc, pn, pr = peer_totals
        print(f"peer {options.peer}: recall {percent(pc, pr):.2f}% precision {percent(pc, pn):.2f}%")
    return 0


if __name__ == "__main__":
    sys.exit(main())
