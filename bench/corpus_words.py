"""What the word checks of bench/ share: the corpus files with their passwords,
and words compared after NFKC normalisation, without punctuation at their ends,
hyphens (pdftotext joins words hyphenated at a line end) and format characters
such as bidi marks."""
import os
import unicodedata

PUNCTUATION = "\"'()[]{}<>.,;:!?*-\u2013\u2014\u2018\u2019\u201c\u201d\u2022"
HYPHENS = "-\u00ad\u2010"


def clean(text):
    """NFKC, without format characters (bidi marks) and hyphens."""
    text = unicodedata.normalize("NFKC", text)
    return "".join(c for c in text if unicodedata.category(c) != "Cf" and c not in HYPHENS)


def words_of(text):
    out = []
    for word in unicodedata.normalize("NFKC", text).split():
        word = clean(word.strip(PUNCTUATION))
        if word:
            out.append(word)
    return out


def default_corpus(here):
    corpus = os.path.join(here, "..", "..", "shared", "corpus")
    return corpus if os.path.isdir(corpus) else "/work/shared/corpus"


def corpus_entries(corpus, files):
    """(path, password or None) of the files given, or of every manifest entry."""
    if files:
        return [(path, None) for path in files]
    entries = []
    with open(os.path.join(corpus, "manifest.tsv"), encoding="utf-8") as manifest:
        for line in manifest:
            fields = line.rstrip("\n").split("\t")
            if fields[0] == "path" or not fields[0]:
                continue
            password = None if fields[1] == "-" else fields[1]
            entries.append((os.path.join(corpus, fields[0]), password))
    return entries
