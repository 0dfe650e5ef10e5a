#!/usr/bin/env bash
# Fails when libzorva.so exports anything but the export families, or
# needs a window toolkit library (the preview window's module carries that),
# or needs a library the engine opens on first use (the crypto library, the
# printing client, FreeType, the JBIG2 decoder): loading those at start
# costs every host their mapping.
set -euo pipefail
lib=$1
bad=$(nm -D --defined-only "$lib" | awk '{print $NF}' |
  grep -Ev '^(pdf|ras|tbl|rpt|psr|fnt|gpc|tsa)[A-Z0-9_]|^vwrShowFileW$' || true)
count=$(nm -D --defined-only "$lib" | wc -l)
if [ -n "$bad" ]; then
  echo "unexpected exports:"; echo "$bad"; exit 1
fi
[ "$count" -gt 0 ] || { echo "no exports at all"; exit 1; }
toolkit=$(readelf -d "$lib" | grep NEEDED | grep -E 'lib(gtk|gdk|gdk_pixbuf|glib|gobject|gio|pango|cairo|atk|X11|xcb)[-.]' || true)
if [ -n "$toolkit" ]; then
  echo "the library needs window toolkit libraries:"; echo "$toolkit"; exit 1
fi
lazy=$(readelf -d "$lib" | grep NEEDED | grep -E 'lib(crypto|cups|freetype|jbig2dec)[-.]' || true)
if [ -n "$lazy" ]; then
  echo "the library needs libraries it should open on first use:"; echo "$lazy"; exit 1
fi
echo "$count exports, all in the export families"
