#!/bin/sh
# Builds the input of bench_content: corpus files that qpdf checks cleanly,
# merged page by page until the result holds at least 500 pages.
#   bench/content/make_input.sh ../shared/corpus /tmp/zorva_bench_content.pdf
corpus=${1:-../shared/corpus}
out=${2:-/tmp/zorva_bench_content.pdf}
list=$(mktemp)
for f in "$corpus"/*/*.pdf; do
  qpdf --check "$f" >/dev/null 2>&1 && [ "$(qpdf --show-npages "$f" 2>/dev/null)" -gt 0 ] 2>/dev/null && echo "$f"
done > "$list"
pages=0
args=""
while [ "$pages" -lt 500 ]; do
  while IFS= read -r f; do
    [ "$pages" -ge 500 ] && break
    args="$args $(printf '%s' "$f" | sed 's/ /\\ /g')"
    pages=$((pages + $(qpdf --show-npages "$f")))
  done < "$list"
done
eval qpdf --empty --pages $args -- "$out"
rm -f "$list"
qpdf --show-npages "$out"
