#!/usr/bin/env python3
"""Draws the program's pictures.

Writes one SVG source per picture into svg/ and renders each with rsvg-convert
(Debian package librsvg2-bin) into png/. Run by hand after a change; the SVG
sources and the PNGs are both kept in the repository:

    resources/images/draw.py

Button images are 24 x 24 (the OK image 20 x 20) with an alpha channel, in a
normal and a "hot" form (shown under the mouse: brighter, with a gold glow).
The title-bar icons are 25 x 18, the information icon 16 x 16.
"""

import os
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
SVG_DIR = os.path.join(HERE, "svg")
PNG_DIR = os.path.join(HERE, "png")
FONT = "DejaVu Sans, Liberation Sans, sans-serif"


def svg(width, height, body, defs=""):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}">\n<defs>{defs}</defs>\n{body}\n</svg>\n')


def grad(ident, top, bottom, x2=0, y2=1):
    return (f'<linearGradient id="{ident}" x1="0" y1="0" x2="{x2}" y2="{y2}">'
            f'<stop offset="0" stop-color="{top}"/><stop offset="1" stop-color="{bottom}"/>'
            f'</linearGradient>')


def radial(ident, inner, outer):
    return (f'<radialGradient id="{ident}" cx="0.4" cy="0.35" r="0.7">'
            f'<stop offset="0" stop-color="{inner}"/><stop offset="1" stop-color="{outer}"/>'
            f'</radialGradient>')


GLOW = ('<radialGradient id="glow" cx="0.5" cy="0.5" r="0.5">'
        '<stop offset="0.55" stop-color="#ffd24a" stop-opacity="0.85"/>'
        '<stop offset="1" stop-color="#ffb000" stop-opacity="0"/></radialGradient>')


def button(glyph, hot, size=24):
    """A button image: the glyph, and behind it a gold glow when hot."""
    defs, body = glyph(hot)
    if hot:
        defs += GLOW
        body = f'<circle cx="{size/2}" cy="{size/2}" r="{size/2}" fill="url(#glow)"/>\n' + body
    return svg(size, size, body, defs)


# Glyphs of the button images. Each returns (defs, body) for a 24 x 24 canvas.

def ball(inner, outer, inner_hot, outer_hot, hot, r=9.5):
    defs = radial("ball", inner_hot if hot else inner, outer_hot if hot else outer)
    return defs, (f'<circle cx="12" cy="12" r="{r}" fill="url(#ball)" stroke="#1a1a1a" '
                  f'stroke-opacity="0.6" stroke-width="1"/>')


def help_glyph(hot):
    defs, body = ball("#8fc6ff", "#1f5fbf", "#c3e2ff", "#2f7ae0", hot)
    body += (f'<text x="12" y="17" font-family="{FONT}" font-size="14" font-weight="bold" '
             f'fill="#ffffff" text-anchor="middle">?</text>')
    return defs, body


def close_glyph(hot):
    defs, body = ball("#ff9a8a", "#b3200f", "#ffc2b6", "#e0301a", hot)
    body += ('<path d="M8 8 L16 16 M16 8 L8 16" stroke="#ffffff" stroke-width="2.6" '
             'stroke-linecap="round"/>')
    return defs, body


def arrow_glyph(direction):
    def glyph(hot):
        defs, body = ball("#a8f08a", "#2f8a16", "#d2ffbf", "#3fb21e", hot)
        points = "7,10 12,10 12,6 18,12 12,18 12,14 7,14"
        flip = "" if direction > 0 else ' transform="translate(24,0) scale(-1,1)"'
        body += (f'<polygon points="{points}" fill="#ffffff" stroke="#1d5a0c" '
                 f'stroke-width="0.6" stroke-linejoin="round"{flip}/>')
        return defs, body
    return glyph


def home_glyph(hot):
    roof = "#ff8a3d" if hot else "#e0602a"
    wall = "#fff6dd" if hot else "#e9e2cf"
    defs = grad("wall", wall, "#b9ae93")
    body = (f'<polygon points="12,2.5 22,11.5 19.5,11.5 19.5,21 4.5,21 4.5,11.5 2,11.5" '
            f'fill="url(#wall)" stroke="#3a2a14" stroke-width="1" stroke-linejoin="round"/>'
            f'<polygon points="12,2.5 22.5,12 20,12 12,5 4,12 1.5,12" fill="{roof}" '
            f'stroke="#5a1e06" stroke-width="0.8" stroke-linejoin="round"/>'
            f'<rect x="10" y="14" width="4" height="7" fill="#7a4a1c" stroke="#3a2a14" '
            f'stroke-width="0.6"/>')
    return defs, body


def stop_glyph(hot):
    defs = radial("ball", "#ffb0a0" if hot else "#ff7f6a", "#d91d0a" if hot else "#9e1506")
    body = ('<polygon points="8,2 16,2 22,8 22,16 16,22 8,22 2,16 2,8" fill="url(#ball)" '
            'stroke="#3a0802" stroke-width="1" stroke-linejoin="round"/>'
            '<rect x="8" y="8" width="8" height="8" rx="1" fill="#ffffff"/>')
    return defs, body


def save_glyph(hot):
    body_color = ("#6fb0ff", "#1d4f9a") if hot else ("#4f8fe0", "#163a73")
    defs = grad("disk", *body_color)
    body = ('<path d="M3 3 H18 L21 6 V21 H3 Z" fill="url(#disk)" stroke="#0d1f3c" '
            'stroke-width="1" stroke-linejoin="round"/>'
            '<rect x="6" y="3.5" width="10" height="6" fill="#e8eef7" stroke="#0d1f3c" '
            'stroke-width="0.6"/><rect x="12.5" y="4.5" width="2.2" height="4" fill="#163a73"/>'
            '<rect x="5.5" y="13" width="13" height="7.5" rx="0.8" fill="#ffffff" '
            'stroke="#0d1f3c" stroke-width="0.6"/>'
            '<path d="M7.5 15.5 H16.5 M7.5 18 H16.5" stroke="#9aa7b8" stroke-width="0.9"/>')
    return defs, body


def page(x, y, w, h, hot):
    fill = "#ffffff" if hot else "#eef1f5"
    return (f'<path d="M{x} {y} H{x + w - 4} L{x + w} {y + 4} V{y + h} H{x} Z" fill="{fill}" '
            f'stroke="#2a3340" stroke-width="1" stroke-linejoin="round"/>'
            f'<path d="M{x + w - 4} {y} V{y + 4} H{x + w}" fill="#c9d2de" stroke="#2a3340" '
            f'stroke-width="0.8" stroke-linejoin="round"/>'
            f'<path d="M{x + 2.5} {y + 7} H{x + w - 3} M{x + 2.5} {y + 10} H{x + w - 3} '
            f'M{x + 2.5} {y + 13} H{x + w - 5}" stroke="#7d9bc4" stroke-width="1"/>')


def badge(sign, hot):
    """A round sign in the lower right corner: plus or minus."""
    color = {"+": ("#7be05a", "#2a8a12"), "-": ("#ff7a66", "#b3200f")}[sign]
    fill = color[0] if hot else color[1]
    bar = '<path d="M13 17.5 H21" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>'
    if sign == "+":
        bar += '<path d="M17 13.5 V21.5" stroke="#ffffff" stroke-width="2.2" stroke-linecap="round"/>'
    return (f'<circle cx="17" cy="17.5" r="6" fill="{fill}" stroke="#1a1a1a" stroke-width="0.8"/>'
            + bar)


def add_glyph(hot):
    return "", page(3, 2, 14, 18, hot) + badge("+", hot)


def remove_glyph(hot):
    return "", page(3, 2, 14, 18, hot) + badge("-", hot)


def remove_all_glyph(hot):
    fill = "#ff7a66" if hot else "#b3200f"
    return "", (page(6, 1, 13, 16, hot) + page(3, 4, 13, 16, hot) +
                f'<circle cx="17" cy="17.5" r="6" fill="{fill}" stroke="#1a1a1a" '
                f'stroke-width="0.8"/><path d="M14.3 14.8 L19.7 20.2 M19.7 14.8 L14.3 20.2" '
                f'stroke="#ffffff" stroke-width="2" stroke-linecap="round"/>')


def search_glyph(hot):
    lens = "#d8f0ff" if hot else "#a9d4f5"
    defs = radial("lens", "#ffffff", lens)
    body = ('<path d="M14.5 14.5 L21 21" stroke="#5a3a14" stroke-width="4" stroke-linecap="round"/>'
            f'<path d="M14.5 14.5 L21 21" stroke="{"#d9a040" if hot else "#b07a2a"}" '
            'stroke-width="2.4" stroke-linecap="round"/>'
            '<circle cx="9.5" cy="9.5" r="6.5" fill="url(#lens)" stroke="#2a3340" stroke-width="2"/>'
            '<path d="M6.5 8 A3.5 3.5 0 0 1 9.5 5.5" stroke="#ffffff" stroke-width="1.2" '
            'fill="none" stroke-linecap="round"/>')
    return defs, body


def ok_image():
    defs = radial("ball", "#a8f08a", "#2f8a16")
    body = ('<circle cx="10" cy="10" r="8.5" fill="url(#ball)" stroke="#1a1a1a" '
            'stroke-opacity="0.6" stroke-width="1"/>'
            '<path d="M5.5 10.5 L8.7 13.5 L14.5 6.8" stroke="#ffffff" stroke-width="2.4" '
            'fill="none" stroke-linecap="round" stroke-linejoin="round"/>')
    return svg(20, 20, body, defs)


def caption_button(kind, hot):
    """Title-bar button, 25 x 18: a rounded plate with a white sign."""
    if hot:
        top, bottom = ("#ffe49a", "#f0a020") if kind == "minimize" else ("#ff9a80", "#d02810")
    else:
        top, bottom = "#6a6a6a", "#2a2a2a"
    defs = grad("plate", top, bottom)
    sign_color = "#202020" if hot and kind == "minimize" else "#ffffff"
    if kind == "minimize":
        sign = f'<path d="M8 12.5 H17" stroke="{sign_color}" stroke-width="2.4" stroke-linecap="round"/>'
    else:
        sign = (f'<path d="M9 5 L16 12 M16 5 L9 12" stroke="{sign_color}" stroke-width="2.2" '
                f'stroke-linecap="round"/>')
    body = (f'<rect x="0.5" y="0.5" width="24" height="17" rx="3.5" fill="url(#plate)" '
            f'stroke="#0e0e0e" stroke-width="1"/>'
            f'<rect x="1.5" y="1.5" width="22" height="7" rx="2.5" fill="#ffffff" fill-opacity="0.14"/>'
            + sign)
    return svg(25, 18, body, defs)


def info_icon():
    defs = radial("ball", "#9fd0ff", "#1f5fbf")
    body = ('<circle cx="8" cy="8" r="7.3" fill="url(#ball)" stroke="#0d2a5c" stroke-width="0.8"/>'
            '<circle cx="8" cy="4.6" r="1.3" fill="#ffffff"/>'
            '<rect x="6.9" y="6.8" width="2.2" height="5.6" rx="0.6" fill="#ffffff"/>')
    return svg(16, 16, body, defs)


def main_icon_body():
    """The program's emblem on a 64 x 64 grid: a template sheet mended by a gold band."""
    defs = (grad("sheet", "#ffffff", "#d3dbe6") + grad("band", "#ffe08a", "#e0901a") +
            grad("tile", "#3c6fc4", "#16346e"))
    body = ('<rect x="2" y="2" width="60" height="60" rx="12" fill="url(#tile)" '
            'stroke="#0b1a38" stroke-width="2"/>'
            '<path d="M16 10 H40 L50 20 V54 H16 Z" fill="url(#sheet)" stroke="#0b1a38" '
            'stroke-width="2" stroke-linejoin="round"/>'
            '<path d="M40 10 V20 H50" fill="#b9c6d8" stroke="#0b1a38" stroke-width="1.6" '
            'stroke-linejoin="round"/>'
            '<path d="M21 24 H44 M21 30 H44 M21 36 H38" stroke="#5b7fb5" stroke-width="2.4"/>'
            '<path d="M20 44 L30 40 L36 46 L46 41" stroke="#c0392b" stroke-width="2" fill="none" '
            'stroke-dasharray="3 2"/>'
            '<g transform="rotate(-30 32 44)"><rect x="14" y="39" width="36" height="10" rx="5" '
            'fill="url(#band)" stroke="#6a4306" stroke-width="1.6"/>'
            '<circle cx="28" cy="44" r="1.3" fill="#6a4306"/><circle cx="32" cy="44" r="1.3" '
            'fill="#6a4306"/><circle cx="36" cy="44" r="1.3" fill="#6a4306"/></g>')
    return defs, body


def main_icon():
    defs, body = main_icon_body()
    return svg(64, 64, body, defs)


def file_icon():
    return svg(16, 16, '<path d="M3 1.5 H10 L13 4.5 V14.5 H3 Z" fill="#ffffff" stroke="#2a3340" '
                       'stroke-width="1" stroke-linejoin="round"/>'
                       '<path d="M10 1.5 V4.5 H13" fill="#c9d2de" stroke="#2a3340" stroke-width="0.8"/>'
                       '<rect x="4.5" y="6.5" width="7" height="6" fill="#2f66c2"/>'
                       '<path d="M5.5 8 H10.5 M5.5 9.8 H10.5 M5.5 11.4 H9" stroke="#ffffff" '
                       'stroke-width="0.8"/>')


def emblem(x, y, size):
    defs, body = main_icon_body()
    scale = size / 64
    return defs, f'<g transform="translate({x} {y}) scale({scale})">{body}</g>'


def banner():
    emblem_defs, emblem_body = emblem(18, 10, 60)
    defs = (grad("bg", "#4b4b4b", "#141414") + emblem_defs +
            '<linearGradient id="shine" x1="0" y1="0" x2="1" y2="0">'
            '<stop offset="0" stop-color="#ffc53d" stop-opacity="0"/>'
            '<stop offset="0.5" stop-color="#ffc53d" stop-opacity="0.9"/>'
            '<stop offset="1" stop-color="#ffc53d" stop-opacity="0"/></linearGradient>')
    body = ('<rect width="780" height="80" fill="url(#bg)"/>'
            '<rect width="780" height="38" fill="#ffffff" fill-opacity="0.05"/>'
            '<rect y="78" width="780" height="2" fill="url(#shine)"/>'
            + emblem_body +
            f'<text x="94" y="44" font-family="{FONT}" font-size="30" font-weight="bold" '
            f'fill="#f2f2f2">Quorvel Dotx Repair<tspan dx="12" font-size="16" '
            f'fill="#ffc53d">(Full) v2.0</tspan></text>'
            f'<text x="96" y="65" font-family="{FONT}" font-size="13" fill="#c8c8c8">'
            f'Repairs damaged Word template (.dotx) files</text>')
    return svg(780, 80, body, defs)


def about():
    emblem_defs, emblem_body = emblem(18, 18, 56)
    defs = grad("bg", "#4b4b4b", "#161616") + emblem_defs
    body = ('<rect width="330" height="201" fill="url(#bg)"/>'
            '<rect x="0" y="0" width="330" height="3" fill="#ffc53d"/>'
            + emblem_body +
            f'<text x="88" y="42" font-family="{FONT}" font-size="17" font-weight="bold" '
            f'fill="#f2f2f2">Quorvel Dotx Repair</text>'
            f'<text x="88" y="62" font-family="{FONT}" font-size="12" font-weight="bold" '
            f'fill="#ffc53d">(Full) v2.0</text>'
            f'<text x="20" y="98" font-family="{FONT}" font-size="11" fill="#d0d0d0">'
            f'Repairs damaged Word template packages.</text>'
            f'<text x="20" y="116" font-family="{FONT}" font-size="10" fill="#a8a8a8">'
            f'Quorvel Tools  \u2022  www.quorveltools.example</text>'
            f'<text x="20" y="131" font-family="{FONT}" font-size="10" fill="#a8a8a8">'
            f'Support: support@quorveltools.example</text>'
            f'<text x="20" y="192" font-family="{FONT}" font-size="9" fill="#7c7c7c">'
            f'\u00a9 Quorvel Tools. All rights reserved.</text>')
    return svg(330, 201, body, defs)


BUTTONS = {
    "help": help_glyph,
    "close": close_glyph,
    "next": arrow_glyph(+1),
    "back": arrow_glyph(-1),
    "home": home_glyph,
    "stop": stop_glyph,
    "save": save_glyph,
    "add": add_glyph,
    "remove": remove_glyph,
    "remove_all": remove_all_glyph,
    "search": search_glyph,
}


def pictures():
    """(file stem, svg text, [rendered sizes]); a size of None renders as drawn."""
    items = []
    for name, glyph in BUTTONS.items():
        items.append((f"btn_{name}", button(glyph, False), [None]))
        items.append((f"btn_{name}_hot", button(glyph, True), [None]))
    items.append(("btn_ok", ok_image(), [None]))
    for kind in ("minimize", "close"):
        items.append((f"ico_{kind}", caption_button(kind, False), [None]))
        items.append((f"ico_{kind}_hot", caption_button(kind, True), [None]))
    items.append(("ico_info", info_icon(), [None]))
    items.append(("ico_main", main_icon(), [16, 32, 48, 256]))
    items.append(("file_icon", file_icon(), [None]))
    items.append(("banner", banner(), [None]))
    items.append(("about", about(), [None]))
    return items


def main():
    os.makedirs(SVG_DIR, exist_ok=True)
    os.makedirs(PNG_DIR, exist_ok=True)
    for stem, text, sizes in pictures():
        source = os.path.join(SVG_DIR, stem + ".svg")
        with open(source, "w", encoding="utf-8") as out:
            out.write(text)
        for size in sizes:
            name = stem + (f"_{size}" if size else "") + ".png"
            args = ["rsvg-convert", "--format=png", "--output", os.path.join(PNG_DIR, name)]
            if size:
                args += ["--width", str(size), "--height", str(size)]
            subprocess.run(args + [source], check=True)
    return 0


if __name__ == "__main__":
    sys.exit(main())
