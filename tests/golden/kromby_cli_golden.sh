#!/bin/sh
# Runs kromby-cli's commands on the demo sprite and compares every file they write, and what
# they print, byte for byte with the sums recorded from an earlier version.
# Usage: kromby_cli_golden.sh KROMBY_CLI DEMO_SPRITE SCHEME SUMS [--record]
set -eu
cli=$1 demo=$2 scheme=$3 sums=$4
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
cp "$demo" demo.was
"$cli" export demo.was >export.out
mkdir dyed
cp demo.was dyed/
"$cli" export dyed/demo.was --scheme "$scheme" >dyed/export.out
"$cli" info demo.was >info.out
"$cli" save demo.was saved.was --scheme "$scheme" >save.out
find . -type f | LC_ALL=C sort | xargs sha256sum >"$work.sums"
if [ "${5:-}" = "--record" ]; then
  cp "$work.sums" "$sums"
elif ! diff -u "$sums" "$work.sums"; then
  rm -f "$work.sums"
  exit 1
fi
rm -f "$work.sums"
