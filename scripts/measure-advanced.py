#!/usr/bin/env python3
"""Checks the Advanced packages with LibreOffice: whether each one opens, and
how much text it holds, for the sound files and damaged copies of every kind.

    scripts/measure-advanced.py [--corpus DIR] [--recover PROGRAM] [--jobs N]
                                [--kinds K,K,...] [--files N] [--sample]
                                [--soffice PROGRAM] [--min-share PERCENT]
                                [--show-failures] [--json FILE]

For each package of the corpus whose main document has text, and for each
kind of damage (scripts/damage.py), the damaged copy is recovered with
`qdr-recover advanced` and with `qdr-recover standard`. Every package that the
Advanced step reports as saved is converted to text by LibreOffice headless
(each run with a profile of its own and a time limit); a package opens when
the conversion writes its text. Prints, per kind: the packages made, saved
and opened; the share of the sound document's text that LibreOffice's text
export of the packages holds; the share of the Standard page's text that it
holds, and how many packages hold less than 90 % of their page's text; the
same for all the text of the body that LibreOffice reads, text boxes and
frames included (its text export leaves those out, even for sound packages);
and the same for the document text on the page: the words of the sound
document that the page holds (a page made from damaged bytes also holds
garbled repeats of the document's words, which no package should keep); and
the share of what a plain extraction of the damaged document still holds (the
sound document's words in a raw inflate of its data up to the first error,
scripts/damage.py) that the package keeps, text boxes included, beside the
share that LibreOffice shows of those words in the sound package (what a
package could keep at best); and the same for the words of the sound bytes
before the damage (the longest common prefix of that plain inflate and the
sound document). A package that was not saved or does not open
holds nothing.

--sample checks a small set for continuous integration: three packages from
across the corpus, or, when there is no corpus, packages made here (two
written in code, one saved by LibreOffice from a generated page). Every kind
is checked.

Exit status 1 when qdr-recover crashes, a saved package does not open or, with
--min-share, when the packages of all kinds together hold less than that
share of the document text on the Standard pages (text boxes included); 0
otherwise (also when LibreOffice is not installed: nothing to check with, said
on standard output).
"""

import argparse
import concurrent.futures
import importlib.util
import io
import json
import os
import shutil
import subprocess
import sys
import tempfile
import threading
import zipfile
from xml.etree import ElementTree

HERE = os.path.dirname(os.path.abspath(__file__))
TOP = os.path.dirname(HERE)
sys.path.insert(0, HERE)
import damage  # noqa: E402
import samplepackages  # noqa: E402
import textshare  # noqa: E402


def _load(name, file_name):
    spec = importlib.util.spec_from_file_location(name, os.path.join(HERE, file_name))
    module = importlib.util.module_from_spec(spec)
    spec.loader.exec_module(module)
    return module


standard = _load("measure_standard", "measure-standard.py")

KINDS = ["sound"] + list(damage.KINDS)
CONVERT_SECONDS = 120


class Office:
    """LibreOffice headless, one profile folder per worker thread.

    LibreOffice's first start with a new profile sets the profile up and may end
    without doing what it was asked (a sound package then seemed not to open on
    a fresh machine): each profile is started once before its first conversion,
    and a conversion that gives nothing is tried once more, which the output
    says. A package that gives nothing twice does not open."""

    def __init__(self, program, root):
        self.program = program
        self.root = root
        self.local = threading.local()
        self.count = 0
        self.lock = threading.Lock()
        self.retries = []  # (package, whether the second try gave something)

    def _profile(self):
        if not hasattr(self.local, "profile"):
            with self.lock:
                self.count += 1
                number = self.count
            self.local.profile = os.path.join(self.root, "profile%d" % number)
            try:
                subprocess.run([self.program, "-env:UserInstallation=file://" +
                                self.local.profile, "--headless", "--norestore",
                                "--terminate_after_init"],
                               stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                               timeout=CONVERT_SECONDS)
            except subprocess.TimeoutExpired:
                pass
        return self.local.profile

    def _convert_once(self, package, out, target, extension):
        try:
            subprocess.run([self.program, "-env:UserInstallation=file://" + self._profile(),
                            "--headless", "--norestore", "--convert-to", target,
                            "--outdir", out, package],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=CONVERT_SECONDS)
        except subprocess.TimeoutExpired:
            return None
        base = os.path.splitext(os.path.basename(package))[0]
        try:
            with open(os.path.join(out, base + "." + extension), "rb") as f:
                return f.read()
        except OSError:
            return None

    def _convert(self, package, folder, target, extension):
        """The bytes LibreOffice writes for `package` in the format `target`;
        None when it cannot open the package (twice)."""
        out = os.path.join(folder, extension)
        os.makedirs(out, exist_ok=True)
        data = self._convert_once(package, out, target, extension)
        if data is None:
            data = self._convert_once(package, out, target, extension)
            with self.lock:
                self.retries.append((package, data is not None))
        return data

    def to_text(self, package, folder):
        """LibreOffice's plain text of `package` (what its text export holds: the
        body without the text of frames and shapes); None when it cannot open it."""
        data = self._convert(package, folder, "txt:Text (encoded):UTF8", "txt")
        return None if data is None else data.decode("utf-8", "replace")

    def to_full_text(self, package, folder):
        """The text of every paragraph of the body of `package` as LibreOffice reads
        it, text boxes and frames included (from its flat OpenDocument form); None
        when it cannot open it."""
        data = self._convert(package, folder, "fodt", "fodt")
        return None if data is None else body_text(data)

    def to_docx(self, source, folder):
        """Saves `source` as a Word package in folder; its path, or None."""
        try:
            subprocess.run([self.program, "-env:UserInstallation=file://" + self._profile(),
                            "--headless", "--norestore", "--convert-to",
                            "docx:MS Word 2007 XML", "--outdir", folder, source],
                           stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                           timeout=CONVERT_SECONDS)
        except subprocess.TimeoutExpired:
            return None
        path = os.path.join(folder, os.path.splitext(os.path.basename(source))[0] + ".docx")
        return path if os.path.exists(path) else None


ODF_OFFICE = "{urn:oasis:names:tc:opendocument:xmlns:office:1.0}"
ODF_TEXT = "{urn:oasis:names:tc:opendocument:xmlns:text:1.0}"


def body_text(fodt):
    """The text of a flat OpenDocument text's body: paragraphs and headings end
    with a line, spaces, tabs and line breaks are blanks."""
    try:
        root = ElementTree.fromstring(fodt)
    except ElementTree.ParseError:
        return ""
    body = root.find(ODF_OFFICE + "body")
    pieces = []

    def walk(element):
        if element.tag in (ODF_TEXT + "s", ODF_TEXT + "tab", ODF_TEXT + "line-break"):
            pieces.append(" ")
        pieces.append(element.text or "")
        for child in element:
            walk(child)
            pieces.append(child.tail or "")
        if element.tag in (ODF_TEXT + "p", ODF_TEXT + "h"):
            pieces.append("\n")

    if body is not None:
        walk(body)
    return "".join(pieces)




class Result:
    def __init__(self, kind, name):
        self.kind = kind
        self.name = name
        self.saved = False
        self.opened = False
        self.sound = (0, 0)     # characters of the sound text held, of all
        self.standard = (0, 0)  # characters of the Standard page's text held, of all
        self.full = (0, 0)      # the same with the text of text boxes and frames
        self.real = (0, 0)      # the same for the sound document's words on the page
        self.ceiling = (0, 0)   # what LibreOffice shows of those in the sound package
        self.there = (0, 0)     # the same for the sound document's words that a plain
                                # inflate of the damaged document still holds
        self.there_ceiling = (0, 0)  # what LibreOffice shows of those in the sound package
        self.before = (0, 0)    # the same for the words of the sound bytes before the
                                # damage (the longest common prefix of that inflate and
                                # the sound document)
        self.before_ceiling = (0, 0)  # what LibreOffice shows of those in the sound package


class SoundTexts:
    """LibreOffice's full text of each sound package, made once."""

    def __init__(self, office, folder):
        self.office = office
        self.folder = folder
        self.texts = {}
        self.lock = threading.Lock()

    def words(self, path):
        with self.lock:
            if path not in self.texts:
                self.texts[path] = threading.Event()
                mine = True
            else:
                mine = False
            event = self.texts[path]
        if mine:
            scratch = tempfile.mkdtemp(dir=self.folder)
            event.words = textshare.words(self.office.to_full_text(path, scratch) or "")
            event.set()
        event.wait()
        return event.words


def check_one(program, office, sound_texts, kind, path):
    """The Result of one kind of damage of one package; None when the kind does
    not apply."""
    with open(path, "rb") as f:
        sound = f.read()
    reference = textshare.words(textshare.document_text(sound))
    result = Result(kind, os.path.basename(path))
    with zipfile.ZipFile(io.BytesIO(sound)) as archive:
        sound_document = archive.read("word/document.xml")
    with tempfile.TemporaryDirectory() as scratch:
        work_root = os.path.join(scratch, "runtime")
        os.mkdir(work_root, 0o700)
        copy = standard.make_copy(kind, sound, os.path.basename(path), scratch)
        if copy is None:
            return None
        with open(copy, "rb") as f:
            inflated = damage.document_there(f.read())
        there = textshare.words(textshare.xml_text(inflated))
        before = textshare.words(textshare.xml_text(damage.sound_before_damage(inflated, sound_document)))
        advanced_out = os.path.join(scratch, "advanced")
        standard_out = os.path.join(scratch, "standard")
        result.saved = standard.recover(program, "advanced", copy, advanced_out, work_root)
        standard.recover(program, "standard", copy, standard_out, work_root)
        try:
            with open(os.path.join(standard_out, "output.html"), "rb") as f:
                page = textshare.words(textshare.page_text(f.read()))
        except OSError:
            page = textshare.words("")
        package = os.path.join(advanced_out, os.path.basename(path))
        text = office.to_text(package, scratch) if result.saved else None
        result.opened = text is not None
        held = textshare.words(text or "")
        result.sound = textshare.held(reference, held)
        result.standard = textshare.held(page, held)
        full = textshare.words(office.to_full_text(package, scratch) or "") \
            if result.opened else textshare.words("")
        result.full = textshare.held(page, full)
        result.real = textshare.held(page & reference, full)
        result.ceiling = textshare.held(page & reference, sound_texts.words(path))
        result.there = textshare.held(there & reference, full)
        result.there_ceiling = textshare.held(there & reference, sound_texts.words(path))
        result.before = textshare.held(before, full)
        result.before_ceiling = textshare.held(before, sound_texts.words(path))
    return result


def sample_files(office, corpus, folder):
    """Three corpus packages from across the corpus, or packages made here when
    there is no corpus."""
    files = standard.corpus_files(corpus, 0) if os.path.isdir(corpus) else []
    if files:
        return files[::max(1, len(files) // 3)][:3]
    files = samplepackages.write_all(folder)
    page = os.path.join(folder, "saved-by-office.html")
    with open(page, "w", encoding="utf-8") as f:
        f.write(samplepackages.html_page())
    made = office.to_docx(page, folder)
    if made:
        files.append(made)
    return files


def percent(pair):
    kept, total = pair
    return 100.0 * kept / total if total else 100.0


def shown(pair, count):
    return "%8.1f%%" % percent(pair) if count else "%9s" % "-"


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", default=os.path.join(TOP, "..", "shared", "corpus"))
    parser.add_argument("--recover", default=os.path.join(TOP, "build", "release", "tools",
                                                          "qdr-recover"))
    parser.add_argument("--soffice", default=shutil.which("soffice") or "soffice")
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--kinds", default=",".join(KINDS))
    parser.add_argument("--files", type=int, default=0, help="only the first N files")
    parser.add_argument("--sample", action="store_true",
                        help="a small set that covers every kind (for CI)")
    parser.add_argument("--min-share", type=float, default=None,
                        help="fail when the packages of all kinds together hold less of "
                             "the document text on the Standard pages (percent)")
    parser.add_argument("--show-failures", action="store_true",
                        help="list every saved package that does not open or holds less "
                             "than 90 %% of its page's text")
    parser.add_argument("--json", help="write every package's figures to this file")
    args = parser.parse_args()

    kinds = args.kinds.split(",")
    unknown = [k for k in kinds if k not in KINDS]
    if unknown:
        parser.error("unknown kinds: " + ", ".join(unknown))
    if not os.path.exists(args.recover):
        parser.error("no %s: build the release flavour first" % args.recover)
    if not shutil.which(args.soffice):
        print("LibreOffice (soffice) is not installed: nothing checked")
        return 0

    with tempfile.TemporaryDirectory() as root:
        office = Office(args.soffice, root)
        if args.sample:
            files = sample_files(office, args.corpus, os.path.join(root, "sample"))
        elif os.path.isdir(args.corpus):
            files = standard.corpus_files(args.corpus, args.files)
        else:
            print("no corpus at " + args.corpus)
            return 0
        jobs = [(k, f) for k in kinds for f in files]
        try:
            with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
                sound_texts = SoundTexts(office, root)
                results = list(pool.map(
                    lambda job: check_one(args.recover, office, sound_texts, *job), jobs))
        except standard.Crashed as crash:
            print("qdr-recover crashed: %s" % crash)
            return 1

    for package, opened in office.retries:
        print("LibreOffice gave nothing for %s on its first try; converted again: %s" % (
            os.path.basename(package), "it opens" if opened else "it does not open"))
    results = [r for r in results if r is not None]
    if args.json:
        with open(args.json, "w") as f:
            json.dump([vars(r) for r in results], f, indent=1)
    print("%-24s %5s %5s %6s %9s | %9s %5s | %9s %5s | %9s %5s | %9s %9s | %9s %9s" % (
        "kind", "made", "saved", "opened", "of sound", "of page", "<90%", "all text", "<90%",
        "doc text", "<90%", "of there", "(sound)", "pre-dmg", "(sound)"))
    failed = False
    for kind in kinds:
        rows = [r for r in results if r.kind == kind]
        opened = [r for r in rows if r.opened]
        sound = tuple(sum(r.sound[i] for r in rows) for i in (0, 1))
        page = tuple(sum(r.standard[i] for r in rows) for i in (0, 1))
        full = tuple(sum(r.full[i] for r in rows) for i in (0, 1))
        real = tuple(sum(r.real[i] for r in rows) for i in (0, 1))
        low = sum(1 for r in rows if percent(r.standard) < 90.0)
        full_low = sum(1 for r in rows if percent(r.full) < 90.0)
        real_low = sum(1 for r in rows if percent(r.real) < 90.0)
        there = tuple(sum(r.there[i] for r in rows) for i in (0, 1))
        there_ceiling = tuple(sum(r.there_ceiling[i] for r in rows) for i in (0, 1))
        before = tuple(sum(r.before[i] for r in rows) for i in (0, 1))
        before_ceiling = tuple(sum(r.before_ceiling[i] for r in rows) for i in (0, 1))
        print("%-24s %5d %5d %6d %s | %s %5d | %s %5d | %s %5d | %s %s | %s %s" % (
            kind, len(rows), sum(r.saved for r in rows), len(opened),
            shown(sound, len(rows)), shown(page, len(rows)), low, shown(full, len(rows)),
            full_low, shown(real, len(rows)), real_low, shown(there, len(rows)),
            shown(there_ceiling, len(rows)), shown(before, len(rows)),
            shown(before_ceiling, len(rows))))
        if any(r.saved and not r.opened for r in rows):
            failed = True
    real = tuple(sum(r.real[i] for r in results) for i in (0, 1))
    print("%-24s %5d %5d %6d   all kinds, doc text: %s" % (
        "all", len(results), sum(r.saved for r in results), sum(r.opened for r in results),
        shown(real, len(results))))
    if args.min_share is not None and percent(real) < args.min_share:
        failed = True
    if args.show_failures:
        for r in results:
            if (r.saved and not r.opened) or percent(r.real) < 90.0:
                state = "opens" if r.opened else ("does not open" if r.saved else "not saved")
                print("%s %s: %s, %.1f%% of the page, %.1f%% with text boxes, %.1f%% of "
                      "its document text (the sound package shows %.1f%%)" % (
                          r.kind, r.name, state, percent(r.standard), percent(r.full),
                          percent(r.real), percent(r.ceiling)))
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main())
