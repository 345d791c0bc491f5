#!/usr/bin/env python3
"""Measures how much of the corpus documents' text the Standard page holds,
for the sound files and for damaged copies of every kind.

    scripts/measure-standard.py [--corpus DIR] [--recover PROGRAM] [--jobs N]
                                [--kinds K,K,...] [--files N] [--json FILE]

For each package of the corpus whose main document has text, and for each
kind of damage (scripts/damage.py), the damaged copy is recovered with
`qdr-recover standard` (built with the release flavour) and the text of its
"output.html" is compared with the text of the sound document
(scripts/textshare.py). Prints, per kind, the number of files, the number of
pages made (the step succeeded and wrote "output.html"), the number of the
documents' words that the pages hold (as often as the documents have them),
the share of all their text (characters of their words) that the pages hold,
the share that is still there (what a plain raw inflate of the damaged copy's
document data gives back up to its first error), and the page's share of what
is there.

Per kind it also measures the sound bytes before the damage: the longest
common prefix of that plain inflate and the sound document, its words as the
text elements whole in it give them. Every copy with at least 20 such words
should get a page ("before>=20" counts those copies, "paged" those of them
with a page), and the pages should hold at least 99 % of those words over the
kind ("held": those words that the pages hold, as often as the sound bytes
have them, as a share of all of them; copies without a page hold nothing).

For the sound files it also prints how the page shows the document's
paragraphs (those of packages whose main part is word/document.xml): the share
of paragraphs with text that the page shows as exactly one line with the same
text, and the number of words that the page cuts in two (a word that spans two
text elements of its paragraph and is not whole on the page); and of the
places where a tab of a run stands between two word characters, how many the
page shows with the two words run together into one.

--json writes every copy's figures to a file, to compare two builds copy by
copy.

Needs the release build; exit status 1 when qdr-recover crashes.
"""

import argparse
import concurrent.futures
import io
import json
import os
import subprocess
import sys
import tempfile
import zipfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import damage  # noqa: E402
import textshare  # noqa: E402

TOP = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
SALVAGE_KINDS = ["sound", "cut-35", "cut-60", "cut-90", "cut-in-document",
                 "no-central-directory", "streamed", "streamed-cut", "embedded-package",
                 "flipped-bits", "zeroed-4k"]
# A copy whose sound bytes before the damage hold this many words should get a page.
BEFORE_WORDS = 20


class Crashed(Exception):
    """qdr-recover ended neither with its result nor with its failure."""


def recover(program, mode, package_path, output, work_root, timeout=300):
    """Runs one save step; True when it reported its result written, False when
    it reported failure. Raises Crashed when it ended any other way (a signal,
    a sanitizer's report, the time limit)."""
    env = dict(os.environ, XDG_RUNTIME_DIR=work_root, TMPDIR=work_root)
    try:
        done = subprocess.run([program, mode, package_path, output], env=env,
                              stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                              timeout=timeout)
    except subprocess.TimeoutExpired:
        raise Crashed("%s %s: no end within %d s" % (mode, package_path, timeout))
    if done.returncode not in (0, 1):
        raise Crashed("%s %s: exit status %d\n%s" % (
            mode, package_path, done.returncode, done.stderr.decode("utf-8", "replace")[-4000:]))
    return done.returncode == 0


def make_copy(kind, sound, name, folder):
    """Writes the copy of `kind` as folder/name; None when it does not apply."""
    try:
        data = sound if kind == "sound" else damage.damage(kind, sound)
    except damage.NotApplicable:
        return None
    path = os.path.join(folder, name)
    with open(path, "wb") as f:
        f.write(data)
    return path


def measure_one(program, kind, path):
    """The figures of one copy, as a dict: "kept" and "total", characters of the
    sound document's words on the page of the damaged copy and in all;
    "kept_words" and "total_words", the same in words; "there", characters of
    them in what a raw inflate of the damaged document gives back; "page",
    whether a page was made; "before_kept" and "before_words", the words of the
    sound bytes before the damage on the page and in all; for the sound copy of
    a package whose main part is word/document.xml, "paragraphs" is
    (paragraphs with text, those shown as one line with the same text, words
    cut in two, run tabs between two word characters, those whose words
    the page joins), else None. None when the kind does not apply."""
    with open(path, "rb") as f:
        sound = f.read()
    reference = textshare.words(textshare.document_text(sound))
    with tempfile.TemporaryDirectory() as scratch:
        work_root = os.path.join(scratch, "runtime")
        os.mkdir(work_root, 0o700)
        copy = make_copy(kind, sound, os.path.basename(path), scratch)
        if copy is None:
            return None
        with open(copy, "rb") as f:
            there_bytes = damage.document_there(f.read())
        output = os.path.join(scratch, "out")
        made = recover(program, "standard", copy, output, work_root)
        try:
            with open(os.path.join(output, "output.html"), "rb") as f:
                page_bytes = f.read()
        except OSError:
            page_bytes = None
    with zipfile.ZipFile(io.BytesIO(sound)) as archive:
        sound_document = archive.read(damage.DOCUMENT)
    before = textshare.words(textshare.xml_text(
        damage.sound_before_damage(there_bytes, sound_document)))
    page = textshare.words(textshare.page_text(page_bytes or b""))
    kept, total = textshare.held(reference, page)
    kept_words, total_words = textshare.held_words(reference, page)
    there, _ = textshare.held(reference, textshare.words(textshare.xml_text(there_bytes)))
    before_kept, before_words = textshare.held_words(before, page)
    paragraphs = None
    if kind == "sound":
        found = textshare.document_paragraphs(sound)
        if found is not None:
            whole, cut = textshare.paragraph_figures(
                found, textshare.page_paragraphs(page_bytes or b""))
            joins = textshare.tab_joins(sound)
            paragraphs = (len(found), whole, cut, len(joins),
                          textshare.tabs_joined(joins, page_bytes or b""))
    return {"kept": kept, "total": total, "kept_words": kept_words,
            "total_words": total_words, "there": there,
            "page": made and page_bytes is not None,
            "before_kept": before_kept, "before_words": before_words,
            "paragraphs": paragraphs}


def corpus_files(folder, limit):
    files = []
    for name in sorted(os.listdir(folder)):
        if not name.lower().endswith((".docx", ".dotx")):
            continue
        path = os.path.join(folder, name)
        with open(path, "rb") as f:
            try:
                if not textshare.words(textshare.document_text(f.read())):
                    continue
            except (KeyError, OSError, ValueError):
                continue
        files.append(path)
    return files[:limit] if limit else files


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--corpus", default=os.path.join(TOP, "..", "shared", "corpus"))
    parser.add_argument("--recover", default=os.path.join(TOP, "build", "release", "tools",
                                                          "qdr-recover"))
    parser.add_argument("--jobs", type=int, default=os.cpu_count() or 1)
    parser.add_argument("--kinds", default=",".join(SALVAGE_KINDS))
    parser.add_argument("--files", type=int, default=0, help="only the first N files")
    parser.add_argument("--json", help="write every copy's figures to this file")
    args = parser.parse_args()

    kinds = args.kinds.split(",")
    unknown = [k for k in kinds if k != "sound" and k not in damage.KINDS]
    if unknown:
        parser.error("unknown kinds: " + ", ".join(unknown))
    if not os.path.isdir(args.corpus):
        print("no corpus at " + args.corpus)
        return 0
    files = corpus_files(args.corpus, args.files)
    jobs = [(k, f) for k in kinds for f in files]
    with concurrent.futures.ThreadPoolExecutor(args.jobs) as pool:
        try:
            results = list(pool.map(lambda job: measure_one(args.recover, *job), jobs))
        except Crashed as crash:
            print("qdr-recover crashed: %s" % crash)
            return 1

    if args.json:
        with open(args.json, "w") as f:
            json.dump([dict(r, kind=k, file=os.path.basename(p)) for (k, p), r in
                       zip(jobs, results) if r is not None], f, indent=1)

    print("%-24s %6s %6s %8s %8s %8s %11s %11s %6s %7s" % (
        "kind", "files", "pages", "words", "page", "there", "page/there", "before>=%d" % BEFORE_WORDS,
        "paged", "held"))
    for kind in kinds:
        rows = [r for (k, _), r in zip(jobs, results) if k == kind and r is not None]
        total = sum(r["total"] for r in rows) or 1
        kept = sum(r["kept"] for r in rows)
        there = sum(r["there"] for r in rows)
        wordy = [r for r in rows if r["before_words"] >= BEFORE_WORDS]
        before = sum(r["before_words"] for r in rows)
        print("%-24s %6d %6d %8d %7.1f%% %7.1f%% %11.3f %11d %6d %6.1f%%" % (
            kind, len(rows), sum(r["page"] for r in rows),
            sum(r["kept_words"] for r in rows), 100.0 * kept / total,
            100.0 * there / total, kept / there if there else 1.0, len(wordy),
            sum(r["page"] for r in wordy),
            100.0 * sum(r["before_kept"] for r in rows) / before if before else 100.0))
    sound = [r["paragraphs"] for (k, _), r in zip(jobs, results)
             if k == "sound" and r is not None and r["paragraphs"] is not None]
    if sound:
        paragraphs = sum(p[0] for p in sound)
        print("\nsound documents (main part word/document.xml): %d" % len(sound))
        print("paragraphs with text shown as one line with the same text: %d of %d (%.1f%%)"
              % (sum(p[1] for p in sound), paragraphs,
                 100.0 * sum(p[1] for p in sound) / (paragraphs or 1)))
        print("words cut in two: %d" % sum(p[2] for p in sound))
        tabs = sum(p[3] for p in sound)
        print("run tabs between two words shown with the words joined: %d of %d (%.1f%%)"
              % (sum(p[4] for p in sound), tabs, 100.0 * sum(p[4] for p in sound) / (tabs or 1)))
    return 0


if __name__ == "__main__":
    sys.exit(main())
