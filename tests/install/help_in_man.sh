#!/usr/bin/env bash
# Every option and command a tool's --help names is documented in its manual page.
# Usage: help_in_man.sh PROGRAM PAGE
set -euo pipefail
program=$1 page=$2
name=$(basename "$program")
help=$("$program" --help)
# The page as a reader sees it, without formatting.
text=$(groff -man -Tascii -P-cbou "$page" 2>/dev/null)
missing=0
# Options: -x and --word wherever they stand; commands: the word after the name in a usage line.
words=$( (grep -oE -- '(^|[][ |(])--?[a-z][a-z-]*' <<<"$help" | sed 's/^[][ |(]//' || true
          grep -oE -- "$name [a-z][a-z-]*" <<<"$help" | awk '{print $2}' || true) | sort -u)
for w in $words; do
  if ! grep -qE -- "(^|[^a-z-])$w([^a-z-]|\$)" <<<"$text"; then
    echo "$name --help names '$w', its manual page does not" >&2
    missing=1
  fi
done
[ -n "$words" ] || { echo "nothing found in $name --help" >&2; exit 1; }
exit $missing
