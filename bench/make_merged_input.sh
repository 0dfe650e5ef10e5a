#!/bin/sh
# Builds a large input for the benches: the corpus files that qpdf checks
# cleanly, merged page by page, in order and over again, until the result
# holds at least PAGES pages. Prints the page count of the result.
#   bench/make_merged_input.sh CORPUS OUT PAGES [--object-streams]
# The benches' inputs:
#   bench/make_merged_input.sh ../shared/corpus /tmp/zorva_bench_content.pdf 500
#   bench/make_merged_input.sh ../shared/corpus /tmp/zorva_bench_read.pdf 5000 --object-streams
set -e
if [ $# -lt 3 ] || [ $# -gt 4 ] || { [ $# -eq 4 ] && [ "$4" != "--object-streams" ]; }; then
  echo "usage: $0 CORPUS OUT PAGES [--object-streams]" >&2
  exit 2
fi
corpus=$1
out=$2
target=$3
case $target in
  '' | *[!0-9]*) echo "$0: PAGES must be a number, not '$target'" >&2; exit 2 ;;
esac
streams=""
[ $# -eq 4 ] && streams="--object-streams=generate"
list=$(mktemp)
trap 'rm -f "$list"' EXIT
for f in "$corpus"/*/*.pdf; do
  qpdf --check "$f" >/dev/null 2>&1 && [ "$(qpdf --show-npages "$f" 2>/dev/null)" -gt 0 ] 2>/dev/null && echo "$f"
done > "$list" || true
if [ ! -s "$list" ]; then
  echo "$0: no file under $corpus/*/ that qpdf checks cleanly" >&2
  exit 1
fi
pages=0
args=""
while [ "$pages" -lt "$target" ]; do
  while IFS= read -r f; do
    [ "$pages" -ge "$target" ] && break
    args="$args $(printf '%s' "$f" | sed 's/ /\\ /g')"
    pages=$((pages + $(qpdf --show-npages "$f")))
  done < "$list"
done
eval qpdf --empty $streams --pages $args -- '"$out"'
qpdf --show-npages "$out"
