#!/usr/bin/env bash
# Installs the build into a temporary DESTDIR and checks what landed there: the file list, the
# desktop files with their own validators, the thumbnailer on a sprite and on junk, what the
# thumbnailer links, the manual pages, and the viewer starting under Xvfb.
# Usage: install_check.sh BUILD_DIR SOURCE_DIR DEMO_SPRITE
set -euo pipefail
build=$1 source=$2 sprite=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
root=$work/root
failures=0
fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

DESTDIR=$root cmake --install "$build" --prefix /usr >/dev/null
usr=$root/usr

# --- The install tree: exactly these files, nothing of the tests, benchmarks or tools.
expected=$work/expected
{
  for p in dravik dravik-cli kromby kromby-cli kromby-thumbnailer; do echo "bin/$p"; done
  for id in org.kromby.Kromby org.kromby.Dravik; do
    echo "share/applications/$id.desktop"
    echo "share/metainfo/$id.metainfo.xml"
    echo "share/icons/hicolor/scalable/apps/$id.svg"
    for s in 16 24 32 48 64 128 256; do echo "share/icons/hicolor/${s}x$s/apps/$id.png"; done
  done
  echo share/mime/packages/kromby.xml
  echo share/thumbnailers/kromby.thumbnailer
  for page in "$source"/data/man/*.1; do echo "share/man/man1/$(basename "$page")"; done
  (cd "$build/bin" && find 梦幻调色板 大话调色板 -name '*.wpal' | sed 's|^|share/kromby/|')
} | LC_ALL=C sort >"$expected"
(cd "$usr" && find . -type f | sed 's|^\./||' | LC_ALL=C sort) >"$work/actual"
diff -u "$expected" "$work/actual" || fail "the install tree differs from the expected list"
for p in kromby-cli kromby-thumbnailer; do
  [ -f "$usr/share/man/man1/$p.1" ] || fail "no manual page for $p"
done
[ -f "$usr/share/man/man1/dravik-cli.1" ] || echo "NOTE: no manual page for dravik-cli yet"
[ -n "$(ls "$usr/share/kromby/梦幻调色板")" ] && [ -n "$(ls "$usr/share/kromby/大话调色板")" ] ||
  fail "a palette library folder is empty"

# --- The desktop's own validators.
for f in "$usr"/share/applications/*.desktop; do
  out=$(desktop-file-validate "$f" 2>&1) && [ -z "$out" ] || fail "desktop-file-validate $f: $out"
done
for f in "$usr"/share/metainfo/*.xml; do
  appstreamcli validate --no-net "$f" >"$work/as.log" 2>&1 || { cat "$work/as.log"; fail "appstreamcli $f"; }
done
mimexml=$usr/share/mime/packages/kromby.xml
xmllint --noout "$mimexml" || fail "xmllint $mimexml"
# Debian ships shared-mime-info's DTD inside its own package file: validate against that.
system=/usr/share/mime/packages/freedesktop.org.xml
if [ -f "$system" ]; then
  sed -n '/<!DOCTYPE mime-info \[/,/\]>/p' "$system" | sed '1d;$d' >"$work/mime.dtd"
  xmllint --noout --dtdvalid "$work/mime.dtd" "$mimexml" || fail "$mimexml against the DTD"
fi
# The database built from our file alone must know every glob and magic.
update-mime-database "$usr/share/mime" 2>"$work/umd.log" || { cat "$work/umd.log"; fail "update-mime-database"; }
for g in '*.was' '*.wap' '*.tcp'; do
  grep -qxF "50:application/x-kromby-sprite:$g" "$usr/share/mime/globs2" || fail "glob $g"
done
grep -qxF '50:application/x-kromby-scheme:*.wsln' "$usr/share/mime/globs2" || fail "glob *.wsln"
grep -qxF '50:application/x-kromby-palette-library:*.wpal' "$usr/share/mime/globs2" ||
  fail "glob *.wpal"
for t in sprite scheme palette-library; do
  grep -qaF "application/x-kromby-$t" "$usr/share/mime/magic" || fail "no magic for $t"
done
# Every type the desktop entry and the thumbnailer claim is declared.
for t in $(sed -n 's/^MimeType=//p' "$usr/share/applications/org.kromby.Kromby.desktop" \
             "$usr/share/thumbnailers/kromby.thumbnailer" | tr ';' ' '); do
  grep -q "type=\"$t\"" "$mimexml" || fail "$t is not declared in the MIME file"
done
# The newest release in each metainfo is the program's version.
for pair in Kromby:kromby-cli Dravik:dravik-cli; do
  version=$("$usr/bin/${pair#*:}" --version | awk '{print $2}')
  grep -q "<release version=\"$version\"" "$usr/share/metainfo/org.kromby.${pair%%:*}.metainfo.xml" ||
    fail "${pair%%:*}'s metainfo has no release $version"
done

# --- Icons: each PNG has the size its folder names.
png_size() { od -An -tu1 -j16 -N8 "$1" | awk '{print $3*256+$4 "x" $7*256+$8}'; }
for f in "$usr"/share/icons/hicolor/*x*/apps/*.png; do
  want=$(basename "$(dirname "$(dirname "$f")")")
  [ "$(png_size "$f")" = "$want" ] || fail "$f is $(png_size "$f"), not $want"
done
for f in "$usr"/share/icons/hicolor/scalable/apps/*.svg; do xmllint --noout "$f" || fail "$f"; done

# --- The thumbnailer, as installed.
thumb=$usr/bin/kromby-thumbnailer
"$thumb" -s 128 "$sprite" "$work/t.png" || fail "thumbnailer on the demo sprite"
[ "$(png_size "$work/t.png")" = 128x128 ] || fail "thumbnail is $(png_size "$work/t.png")"
printf 'not a sprite at all' >"$work/junk.was"
: >"$work/empty.was"
for bad in "$work/junk.was" "$work/empty.was" "$work/missing.was" "$work"; do
  if "$thumb" -s 128 "$bad" "$work/bad.png" 2>/dev/null; then fail "thumbnailer took $bad"; fi
  [ ! -e "$work/bad.png" ] || fail "thumbnailer wrote something for $bad"
  rm -f "$work/bad.png"
done
if ldd "$thumb" | grep -Ei 'libQt|libX11|libxcb|libGL|libwayland|libgtk'; then
  fail "the thumbnailer links a GUI library"
fi
# No display needed.
env -u DISPLAY -u WAYLAND_DISPLAY "$thumb" -s 64 "$sprite" "$work/t64.png" ||
  fail "thumbnailer without a display"

# --- Manual pages: no warnings from groff.
for page in "$usr"/share/man/man1/*.1; do
  out=$(groff -ww -z -man "$page" 2>&1) && [ -z "$out" ] || fail "groff warns on $page: $out"
done

# --- The installed viewer starts on a real X server (Qt's xcb plugin, not the offscreen one the
# other tests use), with an English locale, and shows its main window with the sprite.
if command -v Xvfb >/dev/null && command -v xdotool >/dev/null; then
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp >/dev/null 2>&1 3>"$work/display" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
  display=:$(head -n1 "$work/display")
  # A home of its own: the viewer's remembered choices never touch the user's.
  mkdir -p "$work/home" && mkdir -m 700 "$work/run"
  env -u XDG_CONFIG_HOME -u XDG_DATA_HOME -u XDG_STATE_HOME -u XDG_CACHE_HOME HOME="$work/home" \
    XDG_RUNTIME_DIR="$work/run" DISPLAY="$display" LANG=en_US.UTF-8 QT_QPA_PLATFORM=xcb \
    "$usr/bin/kromby" "$sprite" >"$work/kromby.log" 2>&1 &
  kromby=$!
  window=
  for _ in $(seq 300); do  # 30 s: a sanitizer build starts slowly
    window=$(DISPLAY=$display xdotool search --onlyvisible --name 'Kromby' 2>/dev/null | head -n1) &&
      [ -n "$window" ] && break
    sleep 0.1
  done
  if [ -z "$window" ] || ! kill -0 "$kromby" 2>/dev/null; then
    cat "$work/kromby.log" >&2
    fail "the installed kromby showed no window under Xvfb"
  fi
  kill "$kromby" 2>/dev/null || true
  wait "$kromby" 2>/dev/null || true
  kill "$xvfb" 2>/dev/null || true
  wait "$xvfb" 2>/dev/null || true
else
  echo "NOTE: Xvfb or xdotool missing, the installed viewer was not started"
fi

[ "$failures" -eq 0 ] || { echo "$failures check(s) failed" >&2; exit 1; }
echo "install tree, validators, thumbnailer and manual pages: all good"
