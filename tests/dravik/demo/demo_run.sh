#!/usr/bin/env bash
# Runs dravik-cli on the demo game and compares every image and the log, byte for byte, with
# the checksums recorded from an earlier build: a reshaping of the extractor must not change a
# single output byte. The log is checked both as a file (--log) and as standard output.
# Usage: demo_run.sh DRAVIK_CLI GAME_DIR CHECKSUMS
set -euo pipefail
cli=$1 game=$2 sums=$(realpath "$3")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir "$work/out"
"$cli" --log "$work/out/log.txt" "$game" "$work/out"
"$cli" "$game" "$work/stdout-run" > "$work/stdout.txt"

cd "$work/out"
# Nothing more and nothing less than the recorded files.
diff <(ls -A | LC_ALL=C sort) <(awk '{print $2}' "$sums" | LC_ALL=C sort)
sha256sum --quiet -c "$sums"
cmp "$work/stdout.txt" log.txt
