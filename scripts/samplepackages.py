#!/usr/bin/env python3
"""Small Word packages made in code, for checks that must run without the
corpus: each holds the things a rebuild has to carry over (paragraphs, tables
inside tables, a text box, a section break with a header and a footer, a
hyperlink, a picture, numbering), and enough text that damage inside the
main document's compressed data leaves most of it.

    samplepackages.py <folder>     writes every package into folder

Deterministic and standard library only.
"""

import os
import random
import struct
import sys
import zipfile
import zlib

W = "http://schemas.openxmlformats.org/wordprocessingml/2006/main"
R = "http://schemas.openxmlformats.org/officeDocument/2006/relationships"
RELS = "http://schemas.openxmlformats.org/package/2006/relationships"
TYPES = "http://schemas.openxmlformats.org/package/2006/content-types"
REL = R + "/"
WML = "application/vnd.openxmlformats-officedocument.wordprocessingml."
DECLARATION = '<?xml version="1.0" encoding="UTF-8" standalone="yes"?>\r\n'

WORDS = ("harbour lantern quarry meadow cobalt thistle orchard saddle falcon tinder "
         "granite willow ember parish ledger copper marble hollow beacon furrow "
         "lattice cinder juniper mantle pewter quill rampart sorrel timber vellum").split()


def png(width=8, height=8):
    """A small opaque RGB picture."""
    rows = b"".join(b"\0" + b"".join(bytes((x * 30 % 256, y * 30 % 256, 120))
                                     for x in range(width)) for y in range(height))

    def chunk(tag, data):
        body = tag + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows))
            + chunk(b"IEND", b""))


def sentence(rng, count):
    return " ".join(rng.choice(WORDS) for _ in range(count)).capitalize() + "."


def paragraph(rng, number, text=None, props=""):
    text = text if text is not None else sentence(rng, rng.randrange(6, 18))
    return ('<w:p w:rsidR="00%06X" w:rsidRDefault="00%06X">%s<w:r><w:t xml:space="preserve">'
            '%s</w:t></w:r></w:p>' % (number, number, props, text))


def table(rng, number, nested=False):
    cells = []
    for row in range(3):
        cell_text = []
        for column in range(3):
            inner = paragraph(rng, number + row * 3 + column)
            if nested and row == 1 and column == 1:
                inner = table(rng, number + 100) + inner
            cell_text.append('<w:tc><w:tcPr><w:tcW w:w="3000" w:type="dxa"/></w:tcPr>%s'
                             '</w:tc>' % inner)
        cells.append("<w:tr>%s</w:tr>" % "".join(cell_text))
    return ('<w:tbl><w:tblPr><w:tblW w:w="0" w:type="auto"/></w:tblPr><w:tblGrid>'
            '<w:gridCol w:w="3000"/><w:gridCol w:w="3000"/><w:gridCol w:w="3000"/>'
            '</w:tblGrid>%s</w:tbl>' % "".join(cells))


def text_box(rng, number):
    """A paragraph with text of its own around a text box (drawing and VML)."""
    inner = paragraph(rng, number + 1) + paragraph(rng, number + 2)
    drawing = (
        '<w:drawing><wp:anchor distT="0" distB="0" distL="114300" distR="114300" '
        'simplePos="0" relativeHeight="2" behindDoc="0" locked="0" layoutInCell="1" '
        'allowOverlap="1"><wp:simplePos x="0" y="0"/><wp:positionH relativeFrom="column">'
        '<wp:posOffset>0</wp:posOffset></wp:positionH><wp:positionV relativeFrom="paragraph">'
        '<wp:posOffset>0</wp:posOffset></wp:positionV><wp:extent cx="2000000" cy="800000"/>'
        '<wp:effectExtent l="0" t="0" r="0" b="0"/><wp:wrapSquare wrapText="bothSides"/>'
        '<wp:docPr id="%d" name="Text Box %d"/><wp:cNvGraphicFramePr/><a:graphic><a:graphicData '
        'uri="http://schemas.microsoft.com/office/word/2010/wordprocessingShape"><wps:wsp>'
        '<wps:cNvSpPr txBox="1"/><wps:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="2000000" '
        'cy="800000"/></a:xfrm><a:prstGeom prst="rect"><a:avLst/></a:prstGeom></wps:spPr>'
        '<wps:txbx><w:txbxContent>%s</w:txbxContent></wps:txbx><wps:bodyPr/></wps:wsp>'
        '</a:graphicData></a:graphic></wp:anchor></w:drawing>' % (number, number, inner))
    vml = ('<w:pict><v:shape id="box%d" type="#_x0000_t202" style="width:160pt;height:60pt">'
           '<v:textbox><w:txbxContent>%s</w:txbxContent></v:textbox></v:shape></w:pict>'
           % (number, inner))
    return ('<w:p w:rsidR="00%06X" w:rsidRDefault="00%06X"><w:r><w:t xml:space="preserve">%s '
            '</w:t></w:r><w:r><mc:AlternateContent><mc:Choice Requires="wps">%s</mc:Choice>'
            '<mc:Fallback>%s</mc:Fallback></mc:AlternateContent></w:r><w:r><w:t>%s</w:t></w:r>'
            '</w:p>' % (number, number, sentence(rng, 8), drawing, vml, sentence(rng, 8)))


def picture(number):
    return (
        '<w:p w:rsidR="00%06X" w:rsidRDefault="00%06X"><w:r><w:drawing><wp:inline distT="0" '
        'distB="0" distL="0" distR="0"><wp:extent cx="914400" cy="914400"/><wp:docPr id="%d" '
        'name="Picture %d"/><a:graphic><a:graphicData '
        'uri="http://schemas.openxmlformats.org/drawingml/2006/picture"><pic:pic><pic:nvPicPr>'
        '<pic:cNvPr id="%d" name="image1.png"/><pic:cNvPicPr/></pic:nvPicPr><pic:blipFill>'
        '<a:blip r:embed="rIdImage"/><a:stretch><a:fillRect/></a:stretch></pic:blipFill>'
        '<pic:spPr><a:xfrm><a:off x="0" y="0"/><a:ext cx="914400" cy="914400"/></a:xfrm>'
        '<a:prstGeom prst="rect"><a:avLst/></a:prstGeom></pic:spPr></pic:pic></a:graphicData>'
        '</a:graphic></wp:inline></w:drawing></w:r><w:r><w:t>Picture caption.</w:t></w:r></w:p>'
        % (number, number, number, number, number))


def hyperlink(rng, number):
    return ('<w:p w:rsidR="00%06X" w:rsidRDefault="00%06X"><w:r><w:t xml:space="preserve">%s '
            '</w:t></w:r><w:hyperlink r:id="rIdLink" w:history="1"><w:r><w:rPr>'
            '<w:rStyle w:val="Hyperlink"/></w:rPr><w:t>%s</w:t></w:r></w:hyperlink></w:p>'
            % (number, number, sentence(rng, 5), sentence(rng, 3)))


SECTION = ('<w:sectPr><w:headerReference w:type="default" r:id="rIdHeader"/>'
           '<w:footerReference w:type="default" r:id="rIdFooter"/><w:pgSz w:w="12240" '
           'w:h="15840"/><w:pgMar w:top="1440" w:right="1440" w:bottom="1440" w:left="1440" '
           'w:header="720" w:footer="720" w:gutter="0"/></w:sectPr>')


def body(rng, paragraphs, boxes):
    parts = []
    number = 0x100
    for index in range(paragraphs):
        number += 1
        if index == 3:
            parts.append(table(rng, number * 16, nested=True))
        if index % 40 == 7 and boxes:
            parts.append(text_box(rng, number * 16))
        if index == 10:
            parts.append(picture(number))
        elif index % 25 == 12:
            parts.append(hyperlink(rng, number))
        elif index == paragraphs // 2:
            parts.append(paragraph(rng, number, props="<w:pPr>%s</w:pPr>" % SECTION))
        elif index % 9 == 5:
            parts.append(paragraph(rng, number, props='<w:pPr><w:numPr><w:ilvl w:val="0"/>'
                                   '<w:numId w:val="1"/></w:numPr></w:pPr>'))
        else:
            parts.append(paragraph(rng, number))
    return "".join(parts)


NAMESPACES = (
    'xmlns:mc="http://schemas.openxmlformats.org/markup-compatibility/2006" '
    'xmlns:r="%s" xmlns:w="%s" '
    'xmlns:wp="http://schemas.openxmlformats.org/drawingml/2006/wordprocessingDrawing" '
    'xmlns:a="http://schemas.openxmlformats.org/drawingml/2006/main" '
    'xmlns:pic="http://schemas.openxmlformats.org/drawingml/2006/picture" '
    'xmlns:wps="http://schemas.microsoft.com/office/word/2010/wordprocessingShape" '
    'xmlns:v="urn:schemas-microsoft-com:vml" xmlns:o="urn:schemas-microsoft-com:office:office" '
    'mc:Ignorable="wps"' % (R, W))


def document(rng, paragraphs, boxes):
    return (DECLARATION + '<w:document %s><w:body>%s%s</w:body></w:document>'
            % (NAMESPACES, body(rng, paragraphs, boxes), SECTION))


def header_footer(tag, text):
    return (DECLARATION + '<w:%s %s><w:p w:rsidR="00000001"><w:r><w:t>%s</w:t></w:r></w:p>'
            '</w:%s>' % (tag, NAMESPACES, text, tag))


def relationships(items):
    rows = "".join('<Relationship Id="%s" Type="%s%s" Target="%s"%s/>'
                   % (rid, REL, kind, target, ' TargetMode="External"' if external else "")
                   for rid, kind, target, external in items)
    return DECLARATION + '<Relationships xmlns="%s">%s</Relationships>' % (RELS, rows)


STYLES = (DECLARATION + '<w:styles xmlns:w="%s"><w:style w:type="paragraph" w:default="1" '
          'w:styleId="Normal"><w:name w:val="Normal"/></w:style><w:style w:type="character" '
          'w:styleId="Hyperlink"><w:name w:val="Hyperlink"/><w:rPr><w:color w:val="0000FF"/>'
          '<w:u w:val="single"/></w:rPr></w:style></w:styles>' % W)
NUMBERING = (DECLARATION + '<w:numbering xmlns:w="%s"><w:abstractNum w:abstractNumId="0">'
             '<w:lvl w:ilvl="0"><w:start w:val="1"/><w:numFmt w:val="decimal"/>'
             '<w:lvlText w:val="%%1."/></w:lvl></w:abstractNum><w:num w:numId="1">'
             '<w:abstractNumId w:val="0"/></w:num></w:numbering>' % W)
SETTINGS = DECLARATION + '<w:settings xmlns:w="%s"><w:defaultTabStop w:val="720"/></w:settings>' % W


def package(path, seed, paragraphs, boxes, template):
    rng = random.Random(seed)
    main = WML + ("template.main+xml" if template else "document.main+xml")
    types = (DECLARATION + '<Types xmlns="%s"><Default Extension="rels" ContentType='
             '"application/vnd.openxmlformats-package.relationships+xml"/><Default Extension='
             '"xml" ContentType="application/xml"/><Default Extension="png" ContentType='
             '"image/png"/><Override PartName="/word/document.xml" ContentType="%s"/>'
             '<Override PartName="/word/styles.xml" ContentType="%sstyles+xml"/>'
             '<Override PartName="/word/settings.xml" ContentType="%ssettings+xml"/>'
             '<Override PartName="/word/numbering.xml" ContentType="%snumbering+xml"/>'
             '<Override PartName="/word/header1.xml" ContentType="%sheader+xml"/>'
             '<Override PartName="/word/footer1.xml" ContentType="%sfooter+xml"/></Types>'
             % (TYPES, main, WML, WML, WML, WML, WML))
    entries = [
        ("[Content_Types].xml", types),
        ("_rels/.rels", relationships([("rId1", "officeDocument", "word/document.xml",
                                        False)])),
        ("word/document.xml", document(rng, paragraphs, boxes)),
        ("word/_rels/document.xml.rels", relationships([
            ("rId1", "styles", "styles.xml", False),
            ("rId2", "settings", "settings.xml", False),
            ("rId3", "numbering", "numbering.xml", False),
            ("rIdHeader", "header", "header1.xml", False),
            ("rIdFooter", "footer", "footer1.xml", False),
            ("rIdImage", "image", "media/image1.png", False),
            ("rIdLink", "hyperlink", "https://example.org/a?b=1&amp;c=2", True)])),
        ("word/styles.xml", STYLES),
        ("word/settings.xml", SETTINGS),
        ("word/numbering.xml", NUMBERING),
        ("word/header1.xml", header_footer("hdr", "Header text")),
        ("word/footer1.xml", header_footer("ftr", "Footer text")),
        ("word/media/image1.png", png()),
    ]
    with zipfile.ZipFile(path, "w", zipfile.ZIP_DEFLATED) as archive:
        for name, data in entries:
            info = zipfile.ZipInfo(name, date_time=(2020, 1, 1, 0, 0, 0))
            info.compress_type = zipfile.ZIP_DEFLATED
            archive.writestr(info, data if isinstance(data, bytes) else data.encode("utf-8"))
    return path


def write_all(folder):
    """Writes the packages into folder (made when missing); their paths."""
    os.makedirs(folder, exist_ok=True)
    return [
        package(os.path.join(folder, "made-report.docx"), 1, 400, False, False),
        package(os.path.join(folder, "made-template.dotx"), 2, 300, True, True),
    ]


def html_page():
    """A page for a word processor to save as a package of its own making."""
    rng = random.Random(3)
    rows = "".join("<tr>%s</tr>" % "".join("<td>%s</td>" % sentence(rng, 4) for _ in range(3))
                   for _ in range(4))
    items = "".join("<li>%s</li>" % sentence(rng, 6) for _ in range(5))
    text = "".join("<p>%s</p>" % sentence(rng, rng.randrange(8, 20)) for _ in range(150))
    return ('<!DOCTYPE html><html><head><meta charset="utf-8"><title>Sample</title></head>'
            '<body><h1>%s</h1><p>%s <a href="https://example.org/">%s</a></p>'
            '<table border="1">%s</table><ul>%s</ul>%s</body></html>'
            % (sentence(rng, 3), sentence(rng, 10), sentence(rng, 2), rows, items, text))


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.stderr.write(__doc__)
        sys.exit(2)
    for made in write_all(sys.argv[1]):
        print(made)
