#!/usr/bin/env python3
"""Makes damaged copies of a sound Word package, the way files get damaged.

Used as a module by the measuring scripts, or on its own:

    damage.py <kind> <sound package> <damaged copy>
    damage.py --list

Every kind works from the sound package's own layout (its central directory
says where each entry's header and data lie) and is deterministic: the same
input and kind always give the same bytes. A kind that cannot apply to a
package (no word/document.xml in it, say) raises NotApplicable.

Standard library only, so that it runs with Debian's python3.
"""

import io
import random
import struct
import sys
import zipfile
import zlib

DOCUMENT = "word/document.xml"
DOCUMENT_RELS = "word/_rels/document.xml.rels"


class NotApplicable(Exception):
    """The kind of damage cannot be made from this package."""


class Entry:
    """One entry of a sound archive: where its header and data lie."""

    def __init__(self, info, data, raw):
        self.name = info.filename
        self.info = info
        self.header = info.header_offset
        name_length, extra_length = struct.unpack_from("<HH", data, self.header + 26)
        self.data_start = self.header + 30 + name_length + extra_length
        self.data_end = self.data_start + info.compress_size
        self.raw_name = raw[self.header + 30:self.header + 30 + name_length]


class Package:
    """A sound package read into memory with its entries in archive order."""

    def __init__(self, data):
        self.data = bytes(data)
        with zipfile.ZipFile(io.BytesIO(self.data)) as archive:
            infos = archive.infolist()
        self.entries = sorted((Entry(i, self.data, self.data) for i in infos),
                              key=lambda e: e.header)
        ends = [e.data_end for e in self.entries] or [0]
        found = self.data.find(b"PK\x01\x02", max(ends))
        self.central_directory = found if found >= 0 else len(self.data)

    def entry(self, name):
        for e in self.entries:
            if e.name == name:
                return e
        raise NotApplicable("no " + name)


def _rng(data, kind):
    return random.Random(zlib.crc32(data) ^ zlib.crc32(kind.encode()))


def _cut_at_share(share):
    def cut(package, data):
        return data[:int(len(data) * share)]
    return cut


def _middle_of_document(package):
    doc = package.entry(DOCUMENT)
    if doc.data_end - doc.data_start < 2:
        raise NotApplicable("document data too short")
    return (doc.data_start + doc.data_end) // 2


def cut_in_document(package, data):
    """Cut in the middle of the main document's compressed data."""
    return data[:_middle_of_document(package)]


def no_central_directory(package, data):
    """The file ends where the central directory began."""
    return data[:package.central_directory]


def _streamed(package):
    """The package rewritten as a streaming writer writes it: flag bit 3, CRC
    and sizes 0 in every local header, a signed data descriptor after every
    entry's data (stored entries too), then the central directory."""
    out = bytearray()
    central = bytearray()
    for e in package.entries:
        i = e.info
        raw = package.data[e.data_start:e.data_end]
        offset = len(out)
        flags = i.flag_bits | 0x08
        dos_time, dos_date = struct.unpack_from("<HH", package.data, e.header + 10)
        out += struct.pack("<IHHHHHIIIHH", 0x04034B50, 20, flags, i.compress_type,
                           dos_time, dos_date, 0, 0, 0, len(e.raw_name), 0)
        out += e.raw_name + raw
        out += struct.pack("<IIII", 0x08074B50, i.CRC, i.compress_size, i.file_size)
        central += struct.pack("<IHHHHHHIIIHHHHHII", 0x02014B50, 20, 20, flags,
                               i.compress_type, dos_time, dos_date, i.CRC,
                               i.compress_size, i.file_size, len(e.raw_name), 0, 0, 0, 0,
                               i.external_attr, offset)
        central += e.raw_name
    start = len(out)
    out += central
    count = len(package.entries)
    out += struct.pack("<IHHHHIIH", 0x06054B50, 0, 0, count, count, len(central), start, 0)
    return bytes(out)


def streamed(package, data):
    return _streamed(package)


def streamed_cut(package, data):
    """Streamed, then cut in the middle of the main document's data."""
    rewritten = Package(_streamed(package))
    return rewritten.data[:_middle_of_document(rewritten)]


def _embedded_workbook():
    """A small spreadsheet package of its own, as an embedded object is."""
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as inner:
        inner.writestr("[Content_Types].xml",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<Types xmlns="http://schemas.openxmlformats.org/package/2006/'
                       'content-types"><Default Extension="rels" ContentType="application/'
                       'vnd.openxmlformats-package.relationships+xml"/><Default Extension='
                       '"xml" ContentType="application/xml"/><Override PartName="/xl/'
                       'workbook.xml" ContentType="application/vnd.openxmlformats-'
                       'officedocument.spreadsheetml.sheet.main+xml"/></Types>')
        inner.writestr("_rels/.rels",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<Relationships xmlns="http://schemas.openxmlformats.org/package/'
                       '2006/relationships"><Relationship Id="rId1" Type="http://schemas.'
                       'openxmlformats.org/officeDocument/2006/relationships/'
                       'officeDocument" Target="xl/workbook.xml"/></Relationships>')
        inner.writestr("xl/workbook.xml",
                       '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>'
                       '<workbook xmlns="http://schemas.openxmlformats.org/spreadsheetml/'
                       '2006/main"><sheets/></workbook>')
    return buffer.getvalue()


def embedded_package(package, data):
    """A stored spreadsheet package embedded just before the main document, the
    way packages carry embedded objects; nothing else is damaged."""
    doc = package.entry(DOCUMENT)
    buffer = io.BytesIO()
    with zipfile.ZipFile(io.BytesIO(data)) as source, \
            zipfile.ZipFile(buffer, "w") as target:
        for e in package.entries:
            if e is doc:
                target.writestr(zipfile.ZipInfo("word/embeddings/Workbook1.xlsx",
                                                date_time=(2020, 1, 1, 0, 0, 0)),
                                _embedded_workbook(), zipfile.ZIP_STORED)
            info = e.info
            target.writestr(info, source.read(info), info.compress_type)
    return buffer.getvalue()


def _destroy_header(package, data, entry):
    damaged = bytearray(data)
    damaged[entry.header:entry.header + 30] = bytes(30)
    return bytes(damaged)


def header_before_document(package, data):
    """The local header of the entry that precedes the main document is zeroed."""
    doc = package.entry(DOCUMENT)
    index = package.entries.index(doc)
    if index == 0:
        raise NotApplicable("the document is the first entry")
    return _destroy_header(package, data, package.entries[index - 1])


def document_rels_destroyed(package, data):
    """The local header of the main document's relationships part is zeroed."""
    return _destroy_header(package, data, package.entry(DOCUMENT_RELS))


def flipped_bits(package, data):
    """Five bits flipped at random inside the main document's compressed data."""
    doc = package.entry(DOCUMENT)
    if doc.data_end <= doc.data_start:
        raise NotApplicable("document has no data")
    rng = _rng(data, "flipped-bits")
    damaged = bytearray(data)
    for _ in range(5):
        at = rng.randrange(doc.data_start, doc.data_end)
        damaged[at] ^= 1 << rng.randrange(8)
    return bytes(damaged)


def zeroed_stretch(package, data):
    """4 KB zeroed in the middle of the main document's compressed data (all of
    it when it is shorter)."""
    doc = package.entry(DOCUMENT)
    size = doc.data_end - doc.data_start
    if size <= 0:
        raise NotApplicable("document has no data")
    length = min(4096, size)
    start = doc.data_start + (size - length) // 2
    damaged = bytearray(data)
    damaged[start:start + length] = bytes(length)
    return bytes(damaged)


def document_there(damaged):
    """What a plain raw inflate of the main document's data in a damaged copy
    gives back up to the end of its stream, its first error or the end of the
    file: the document's bytes that are still there. Empty when its local
    header is gone."""
    name = DOCUMENT.encode()
    at = damaged.find(b"PK\x03\x04")
    while at >= 0:
        if damaged[at + 30:at + 30 + len(name)] == name and at + 30 <= len(damaged):
            name_length, extra_length = struct.unpack_from("<HH", damaged, at + 26)
            if name_length == len(name):
                break
        at = damaged.find(b"PK\x03\x04", at + 1)
    if at < 0:
        return b""
    start = at + 30 + name_length + extra_length
    decoder = zlib.decompressobj(-15)
    out = bytearray()
    for chunk in range(start, len(damaged), 512):
        try:
            out += decoder.decompress(damaged[chunk:chunk + 512])
        except zlib.error:
            break
        if decoder.eof:
            break
    return bytes(out)


def sound_before_damage(there, sound_document):
    """The sound bytes before the damage: the longest common prefix of what
    document_there() gives back and the sound document's bytes."""
    low, high = 0, min(len(there), len(sound_document))
    while low < high:  # the prefix is longer than low and at most high bytes
        middle = (low + high + 1) // 2
        if there[:middle] == sound_document[:middle]:
            low = middle
        else:
            high = middle - 1
    return there[:low]


# Every kind by name, in the order the measuring scripts report them.
KINDS = {
    "cut-35": _cut_at_share(0.35),
    "cut-60": _cut_at_share(0.60),
    "cut-90": _cut_at_share(0.90),
    "cut-in-document": cut_in_document,
    "no-central-directory": no_central_directory,
    "streamed": streamed,
    "streamed-cut": streamed_cut,
    "embedded-package": embedded_package,
    "header-before-document": header_before_document,
    "document-rels-destroyed": document_rels_destroyed,
    "flipped-bits": flipped_bits,
    "zeroed-4k": zeroed_stretch,
}


def damage(kind, data):
    """The damaged copy of the sound package `data` for `kind`. Raises
    NotApplicable when the kind cannot be made, KeyError for an unknown kind."""
    make = KINDS[kind]
    try:
        package = Package(data)
    except (zipfile.BadZipFile, struct.error) as error:
        raise NotApplicable("not a sound package: %s" % error)
    return make(package, package.data)


def main(argv):
    if len(argv) == 2 and argv[1] == "--list":
        print("\n".join(KINDS))
        return 0
    if len(argv) != 4 or argv[1] not in KINDS:
        sys.stderr.write(__doc__)
        return 2
    with open(argv[2], "rb") as source:
        data = source.read()
    try:
        damaged = damage(argv[1], data)
    except NotApplicable as reason:
        sys.stderr.write("%s: %s\n" % (argv[1], reason))
        return 1
    with open(argv[3], "wb") as target:
        target.write(damaged)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
