#!/bin/sh
# Builds the large input of bench_read: every corpus file that qpdf checks
# cleanly, merged page by page (with object streams) and repeated until the
# result holds several thousand pages.
#   bench/read/make_input.sh ../shared/corpus /tmp/zorva_bench_read.pdf
corpus=${1:-../shared/corpus}
out=${2:-/tmp/zorva_bench_read.pdf}
list=$(mktemp)
for f in "$corpus"/*/*.pdf; do
  qpdf --check "$f" >/dev/null 2>&1 && [ "$(qpdf --show-npages "$f" 2>/dev/null)" -gt 0 ] 2>/dev/null && echo "$f"
done > "$list"
pages=0
args=""
while [ "$pages" -lt 5000 ]; do
  while IFS= read -r f; do
    args="$args $(printf '%s' "$f" | sed 's/ /\\ /g')"
    pages=$((pages + $(qpdf --show-npages "$f")))
  done < "$list"
done
eval qpdf --empty --object-streams=generate --pages $args -- "$out"
rm -f "$list"
qpdf --show-npages "$out"
