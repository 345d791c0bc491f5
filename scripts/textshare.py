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
import html.parser
import io
import re
import zipfile
from xml.etree import ElementTree

WORD = re.compile(r"\w+")
TEXT_ELEMENT = re.compile(rb"<w:t(?:\s[^>]*)?>(.*?)</w:t>", re.S)
TAG = re.compile(r"<[^>]*>")
# Tags that end a block of the page (a line of its own); other tags are inline.
BLOCK_TAG = re.compile(r"</?(?:p|td|tr|table|hr|br|center|h\d|div|li|ul|ol)\b[^>]*>", re.I)
# Where the texts of a document stop running together: paragraph bounds, line
# breaks and tabs (a tab stop of the paragraph properties splits no text).
PARAGRAPH_END = re.compile(rb"</w:p>|<w:p[\s>/]|<w:[bc]r[\s>/]|<w:p?tab[\s>/]")
# The older copy of alternate content: a reader shows one alternative.
FALLBACK = re.compile(rb"<mc:Fallback[\s>].*?</mc:Fallback>", re.S)


def words(text):
    return collections.Counter(WORD.findall(text))


def xml_text(xml):
    """The text of every whole text element of WordprocessingML bytes: the
    texts of one line of a paragraph joined as they are, paragraphs, lines and
    tabs apart; of alternate content, what is not its fallback."""
    paragraphs = []
    for piece in PARAGRAPH_END.split(FALLBACK.sub(b"", xml)):
        texts = (m.group(1).decode("utf-8", "replace") for m in TEXT_ELEMENT.finditer(piece))
        paragraphs.append("".join(texts))
    return html.unescape(" ".join(paragraphs))


def document_text(package_bytes, part="word/document.xml"):
    """The text of every text element of a sound package's main document."""
    with zipfile.ZipFile(io.BytesIO(package_bytes)) as archive:
        return xml_text(archive.read(part))


def page_text(page_bytes):
    """The text a browser shows of a Standard page: tags dropped, references
    read. The page carries the document's own bytes (UTF-8)."""
    text = page_bytes.decode("utf-8", "replace")
    return html.unescape(TAG.sub("", BLOCK_TAG.sub(" ", text)))


W = "{http://schemas.openxmlformats.org/wordprocessingml/2006/main}"
MC = "{http://schemas.openxmlformats.org/markup-compatibility/2006}"
PACKAGE_RELS = "{http://schemas.openxmlformats.org/package/2006/relationships}"


def main_part(archive):
    """The name of a package's main document part, from its relationships."""
    rels = ElementTree.fromstring(archive.read("_rels/.rels"))
    for rel in rels.iter(PACKAGE_RELS + "Relationship"):
        if rel.get("Type", "").endswith("/officeDocument"):
            return rel.get("Target", "").lstrip("/")
    return None


def normalised(text):
    """A text as a browser lays it out: runs of white space as one blank."""
    return " ".join(text.split())


def main_document(package_bytes):
    """The parsed word/document.xml of a sound package; None when the
    package's main part is another."""
    with zipfile.ZipFile(io.BytesIO(package_bytes)) as archive:
        if main_part(archive) != "word/document.xml":
            return None
        return ElementTree.fromstring(archive.read("word/document.xml"))


def is_run_tab(parent, child):
    """A tab that shows in the text: w:tab in a run (not a tab stop of the
    paragraph properties), or w:ptab."""
    return child.tag == W + "ptab" or (child.tag == W + "tab" and parent.tag == W + "r")


def own_texts(element, out):
    """Appends the texts of a paragraph's own text elements to out, a line end
    for each line break and a tab for each tab of a run; the paragraphs inside
    it (a text box's) and the fallback copies of alternate content left aside."""
    for child in element:
        if child.tag in (W + "p", MC + "Fallback"):
            continue
        if child.tag == W + "t":
            out.append(child.text or "")
        elif child.tag in (W + "br", W + "cr"):
            out.append("\n")
        elif is_run_tab(element, child):
            out.append("\t")
        own_texts(child, out)


def document_paragraphs(package_bytes):
    """The paragraphs of a sound package's word/document.xml that hold text
    (those inside another paragraph, such as a text box's, left aside), each as
    (its text, its own_texts); None when the package's main part is another."""
    root = main_document(package_bytes)
    if root is None:
        return None
    paragraphs = []

    def walk(element):
        for child in element:
            if child.tag == W + "p":
                texts = []
                own_texts(child, texts)
                if "".join(texts).strip():
                    paragraphs.append(("".join(texts), texts))
            else:
                walk(child)

    walk(root)
    return paragraphs


TAB_BETWEEN_WORDS = re.compile(r"(\w+)\t+(?=(\w+))")


def tab_joins(package_bytes):
    """The words that a page would show where a tab of a run stands between
    two word characters of its paragraph and the page ran the texts around it
    together: the word before the tab and the word after it, joined. Every
    paragraph counts once (text boxes included, a fallback copy of alternate
    content left aside); None when the package's main part is another."""
    root = main_document(package_bytes)
    if root is None:
        return None
    joins = []

    def walk(element):
        for child in element:
            if child.tag == MC + "Fallback":
                continue
            if child.tag == W + "p":
                pieces = []
                own_texts(child, pieces)
                for match in TAB_BETWEEN_WORDS.finditer("".join(pieces)):
                    joins.append(match.group(1) + match.group(2))
            walk(child)

    walk(root)
    return joins


def tabs_joined(joins, page_bytes):
    """How many of tab_joins' words the page's text holds as one word."""
    page = words(page_text(page_bytes))
    joined = 0
    for word in joins:
        if page[word] > 0:
            page[word] -= 1
            joined += 1
    return joined


class _Blocks(html.parser.HTMLParser):
    """The texts of a page's blocks (paragraphs, cells), as a browser lays them
    out, a line break within one as a blank."""

    BLOCKS = {"p", "td", "tr", "table", "hr", "center", "div", "li", "ul", "ol",
              "body", "head", "html"}

    def __init__(self):
        super().__init__(convert_charrefs=True)
        self.blocks = []
        self.current = []

    def flush(self):
        text = normalised("".join(self.current))
        if text.startswith("->"):
            text = text[2:].strip()
        if text:
            self.blocks.append(text)
        self.current = []

    def handle_starttag(self, tag, attrs):
        if tag in self.BLOCKS:
            self.flush()
        elif tag == "br":
            self.current.append("\n")  # a new line within the block

    def handle_endtag(self, tag):
        if tag in self.BLOCKS:
            self.flush()

    def handle_data(self, data):
        self.current.append(data)


def page_paragraphs(page_bytes):
    """The text of every block (line) of a Standard page, white space laid out
    and a numbering arrow left out."""
    parser = _Blocks()
    parser.feed(page_bytes.decode("utf-8", "replace"))
    parser.close()
    parser.flush()
    return parser.blocks


def paragraph_figures(paragraphs, blocks):
    """(paragraphs shown as exactly one block with the same text, words cut in
    two) for a document's paragraphs and its page's blocks. A word is cut when
    it spans two text elements of its paragraph and the page's lines do not
    hold it whole."""
    lines = collections.Counter(blocks)
    whole = 0
    for text, _ in paragraphs:
        key = normalised(text)
        if lines[key] > 0:
            lines[key] -= 1
            whole += 1
    page_words = words(" ".join(blocks))
    spanning = []
    for text, texts in paragraphs:
        bounds = set()
        at = 0
        for piece in texts[:-1]:
            at += len(piece)
            bounds.add(at)
        for match in WORD.finditer(text):
            if any(match.start() < b < match.end() for b in bounds):
                spanning.append(match.group())
            else:
                page_words[match.group()] -= 1
    cut = 0
    for word in spanning:
        if page_words[word] > 0:
            page_words[word] -= 1
        else:
            cut += 1
    return whole, cut


def held(reference, other):
    """(characters of `reference`'s words that `other` holds, all characters
    of `reference`'s words), for two word bags."""
    total = sum(len(w) * n for w, n in reference.items())
    kept = sum(len(w) * min(n, other.get(w, 0)) for w, n in reference.items())
    return kept, total


def held_words(reference, other):
    """(words of `reference` that `other` holds, as often as `reference` has
    them, all words of `reference`), for two word bags."""
    return sum(min(n, other.get(w, 0)) for w, n in reference.items()), sum(reference.values())


def share(reference, other):
    kept, total = held(reference, other)
    return kept / total if total else 1.0
