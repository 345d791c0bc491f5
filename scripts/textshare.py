#!/usr/bin/env python3
"""How much of a document's text a recovered result holds.

A text is compared as a bag of words (runs of letters and digits, any
script): the share is the number of characters of the reference's words that
the other text also holds, word by word and as often as the reference has
them, over all characters of the reference's words. Order and formatting do
not count; a word cut in two counts as lost.

Standard library only.
"""

import collections
import html
import io
import re
import zipfile

WORD = re.compile(r"\w+")
TEXT_ELEMENT = re.compile(rb"<w:t(?:\s[^>]*)?>(.*?)</w:t>", re.S)
TAG = re.compile(r"<[^>]*>")


def words(text):
    return collections.Counter(WORD.findall(text))


def xml_text(xml):
    """The text of every whole text element of WordprocessingML bytes."""
    pieces = (m.group(1).decode("utf-8", "replace") for m in TEXT_ELEMENT.finditer(xml))
    return html.unescape(" ".join(pieces))


def document_text(package_bytes, part="word/document.xml"):
    """The text of every text element of a sound package's main document."""
    with zipfile.ZipFile(io.BytesIO(package_bytes)) as archive:
        return xml_text(archive.read(part))


def page_text(page_bytes):
    """The text a browser shows of a Standard page: tags dropped, references
    read. The page carries the document's own bytes (UTF-8)."""
    text = page_bytes.decode("utf-8", "replace")
    return html.unescape(TAG.sub(" ", text))


def held(reference, other):
    """(characters of `reference`'s words that `other` holds, all characters
    of `reference`'s words), for two word bags."""
    total = sum(len(w) * n for w, n in reference.items())
    kept = sum(len(w) * min(n, other.get(w, 0)) for w, n in reference.items())
    return kept, total


def share(reference, other):
    kept, total = held(reference, other)
    return kept / total if total else 1.0
