#!/usr/bin/env bash
# Makes the waiting page wait-page.mht: a web archive (MIME multipart/related)
# whose HTML page shows one centred picture, a 200 x 200 animated GIF that
# repeats without end, carried in base64 and referenced by cid:.
# Run by hand (needs ImageMagick's convert and base64); the result is committed,
# so the build does not need ImageMagick.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# A ring of twelve rounded spokes; in each frame the bright head moves one
# spoke on and the spokes behind it fade towards the page's grey.
spokes=12
frames=()
for ((frame = 0; frame < spokes; ++frame)); do
  mvg="$(awk -v frame="$frame" -v n="$spokes" 'BEGIN {
    printf "stroke-linecap round stroke-width 16 fill none"
    for (i = 0; i < n; ++i) {
      age = (frame - i + n) % n  # 0 = the head
      a = 2 * 3.14159265358979 * i / n
      # the head is orange-gold #E8A020; the tail fades to #DCDCDC
      t = age / (n - 1)
      r = int(232 + (220 - 232) * t + 0.5); g = int(160 + (220 - 160) * t + 0.5)
      b = int(32 + (220 - 32) * t + 0.5)
      printf " stroke #%02X%02X%02X line %.1f,%.1f %.1f,%.1f", r, g, b,
             100 + 42 * sin(a), 100 - 42 * cos(a), 100 + 78 * sin(a), 100 - 78 * cos(a)
    } }')"
  out="$work/frame$(printf %02d "$frame").gif"
  convert -size 200x200 xc:white -draw "$mvg" "$out"
  frames+=("$out")
done
convert -delay 8 -loop 0 -dispose none "${frames[@]}" -layers Optimize "$work/wait.gif"

boundary="----=_NextPart_QuorvelDotxRepair_WaitPage"
{
  printf 'From: <Saved by Quorvel Dotx Repair>\r\n'
  printf 'Subject: Please wait\r\n'
  printf 'MIME-Version: 1.0\r\n'
  printf 'Content-Type: multipart/related;\r\n\ttype="text/html";\r\n\tboundary="%s"\r\n' "$boundary"
  printf '\r\n'
  printf 'This is a multi-part message in MIME format.\r\n'
  printf '\r\n'
  printf -- '--%s\r\n' "$boundary"
  printf 'Content-Type: text/html; charset="windows-1252"\r\n'
  printf 'Content-Transfer-Encoding: 7bit\r\n'
  printf 'Content-Location: wait.htm\r\n'
  printf '\r\n'
  sed 's/$/\r/' "$here/wait.htm"
  printf '\r\n'
  printf -- '--%s\r\n' "$boundary"
  printf 'Content-Type: image/gif\r\n'
  printf 'Content-Transfer-Encoding: base64\r\n'
  printf 'Content-ID: <wait.gif@quorvel.dotx>\r\n'
  printf 'Content-Location: wait.gif\r\n'
  printf '\r\n'
  base64 -w 76 "$work/wait.gif" | sed 's/$/\r/'
  printf '\r\n'
  printf -- '--%s--\r\n' "$boundary"
} > "$here/wait-page.mht"
echo "wrote $here/wait-page.mht ($(stat -c %s "$here/wait-page.mht") bytes; GIF $(stat -c %s "$work/wait.gif") bytes)"
