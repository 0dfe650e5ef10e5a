#!/bin/sh
# Regenerates corpus_pages.tsv: for every PDF of the test corpus, the page
# counts that qpdf and mupdf give (empty when the tool fails).
#   tests/reader/make_corpus_pages.sh ../shared/corpus > tests/reader/corpus_pages.tsv
corpus=${1:-../shared/corpus}
cd "$corpus" || exit 1
find . -type f -iname '*.pdf' | sed 's|^\./||' | LC_ALL=C sort | while IFS= read -r f; do
  q=$(timeout 20 qpdf --show-npages "$f" 2>/dev/null)
  m=$(timeout 20 mutool info "$f" 2>/dev/null | sed -n 's/^Pages: *//p')
  printf '%s\t%s\t%s\n' "$f" "$q" "$m"
done
