#!/usr/bin/env bash
# Makes the waiting page wait-page.mht from wait.htm: a web archive (MIME
# multipart/related) whose one part is the HTML page, a ring of spokes that the
# page's own style animates without end. The page carries the content security
# policy of every page the program writes, which loads no picture, so the
# animation needs none.
# Run by hand after changing wait.htm; the result is committed.
set -euo pipefail
here="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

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
  printf -- '--%s--\r\n' "$boundary"
} > "$here/wait-page.mht"
echo "wrote $here/wait-page.mht ($(stat -c %s "$here/wait-page.mht") bytes)"
