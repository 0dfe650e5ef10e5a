#!/usr/bin/env bash
# Installs the built library into a scratch prefix and uses it the way a
# host developer would: pkg-config and a CMake package, both building the
# example program outside the source tree and running it against the
# installed library only.
set -euo pipefail
# Filters below read their whole input: an early exit (grep -q) would kill the
# producer with SIGPIPE, which pipefail reports as a failure under load.
build=$1
source=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix

# Installed as the README says: stripped, whatever the build type.
cmake --install "$build" --prefix "$prefix" --strip >/dev/null
libdir=$(dirname "$(find "$prefix" -name 'libzorva.so' | head -n 1)")
version=$(sed -n 's/^Version: //p' "$libdir/pkgconfig/zorva.pc")
major=${version%%.*}

fail() { echo "FAIL: $*"; exit 1; }

# Exactly the expected files.
rel() { sed "s|^$prefix/||" | sort; }
expected=$( {
  echo "include/zorva.h"
  (cd "$source/include" && find zorva -type f | sed 's|^|include/|')
  if [ -d "$source/licenses" ]; then (cd "$source/licenses" && find . -type f | sed 's|^\./|share/doc/zorva/|'); fi
  libd=${libdir#"$prefix/"}
  # The preview window's module, when the build made one, lies beside the library.
  if [ -f "$build/libzorva-viewer.so" ]; then echo "$libd/libzorva-viewer.so"; fi
  printf '%s\n' "$libd/libzorva.so" "$libd/libzorva.so.$major" "$libd/libzorva.so.$version" \
    "$libd/pkgconfig/zorva.pc" "$libd/cmake/zorva/zorvaConfig.cmake" \
    "$libd/cmake/zorva/zorvaConfigVersion.cmake" "$libd/cmake/zorva/zorvaTargets.cmake"
  (cd "$prefix" && find "$libd/cmake/zorva" -name 'zorvaTargets-*.cmake')
} | sort)
actual=$( (find "$prefix" -type f; find "$prefix" -type l) | rel)
[ "$expected" = "$actual" ] || fail "installed files differ:
$(diff <(echo "$expected") <(echo "$actual"))"

# Stripped: no debug sections and no symbol table beyond the dynamic one.
sections=$(readelf -S -W "$libdir/libzorva.so.$version")
if echo "$sections" | grep -E '\.(debug_[a-z_]+|symtab|strtab)( |$)' >/dev/null; then
  fail "installed library is not stripped:
$(echo "$sections" | grep -E '\.(debug_[a-z_]+|symtab|strtab)( |$)')"
fi

# A versioned soname, and only the export families visible.
readelf -d "$libdir/libzorva.so.$version" | grep "SONAME.*\[libzorva.so.$major\]" >/dev/null || fail "no versioned soname"
"$source/tests/check_exports.sh" "$libdir/libzorva.so.$version" >/dev/null || fail "installed exports"
# The window module shows the library its one entry and nothing else.
if [ -f "$libdir/libzorva-viewer.so" ]; then
  # The linker's own end-of-section markers aside.
  module_exports=$(nm -D --defined-only "$libdir/libzorva-viewer.so" | awk '{print $NF}' |
    grep -Ev '^(__bss_start|_edata|_end)$' || true)
  [ "$module_exports" = "zorva_viewer_toolkit" ] || fail "the window module exports: $module_exports"
fi

# The example also writes a signed copy with an identity made here.
export ZORVA_SIGN_P12
ZORVA_SIGN_P12=$("$source/scripts/make-signer" "$work/signer")
export ZORVA_SIGN_PASSWORD=example

run_host() {  # binary, folder: runs it there, prints its output
  mkdir -p "$2"
  (cd "$2" && "$1")
}

# 1. pkg-config
mkdir -p "$work/pc"
export PKG_CONFIG_PATH=$libdir/pkgconfig
cc -o "$work/pc/hello" "$source/examples/hello.c" $(pkg-config --cflags --libs zorva) -Wl,-rpath,"$libdir"
objdump -p "$work/pc/hello" | grep "NEEDED.*libzorva.so.$major" >/dev/null || fail "host does not need the soname"
ldd "$work/pc/hello" | grep "$libdir/libzorva.so.$major" >/dev/null || fail "host does not load the installed library"
out_pc=$(run_host "$work/pc/hello" "$work/pc/run")

# 2. CMake package
mkdir -p "$work/cm"
cat > "$work/cm/CMakeLists.txt" <<CM
cmake_minimum_required(VERSION 3.20)
project(host C)
find_package(zorva CONFIG REQUIRED)
add_executable(hello "$source/examples/hello.c")
target_link_libraries(hello PRIVATE zorva::zorva)
CM
cmake -S "$work/cm" -B "$work/cm/build" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" >/dev/null
cmake --build "$work/cm/build" >/dev/null
ldd "$work/cm/build/hello" | grep "$libdir/libzorva.so.$major" >/dev/null || fail "CMake host does not load the installed library"
out_cm=$(run_host "$work/cm/build/hello" "$work/cm/run")

# Both hosts behave as the example built in the tree.
out_tree=$(run_host "$build/examples/hello" "$work/tree")
[ "$out_pc" = "$out_tree" ] || fail "pkg-config host printed: $out_pc"
[ "$out_cm" = "$out_tree" ] || fail "CMake host printed: $out_cm"
for d in pc/run cm/run tree; do
  qpdf --check "$work/$d/hello.pdf" >/dev/null || fail "$d/hello.pdf is not a valid file"
  # The host leaves behind only the files it reports, with one picture of
  # each page of merged.pdf.
  left=$(cd "$work/$d" && ls -A | sort | tr '\n' ' ')
  want=$( (printf '%s\n' hello-aes256.pdf hello-images.pdf hello-images.ppm hello-page1.ppm hello-pdfa.pdf \
    hello-report.csv hello-report.pdf hello-report.ppm hello-report.xlsx hello-report.zrpt \
    hello-signed.pdf hello-text.pdf hello-text.ppm hello-xfa.pdf hello.pdf merged.pdf viewer.ppm
    n=$(qpdf --show-npages "$work/$d/merged.pdf")
    for i in $(seq 1 "$n"); do echo "merged-$i.ppm"; done) | sort | tr '\n' ' ')
  [ "$left" = "$want" ] || fail "$d holds $left"
  qpdf --check "$work/$d/hello-images.pdf" >/dev/null || fail "$d/hello-images.pdf is not a valid file"
  qpdf --check "$work/$d/hello-xfa.pdf" >/dev/null || fail "$d/hello-xfa.pdf is not a valid file"
  qpdf --check "$work/$d/merged.pdf" >/dev/null || fail "$d/merged.pdf is not a valid file"
  qpdf --check "$work/$d/hello-report.pdf" >/dev/null || fail "$d/hello-report.pdf is not a valid file"
  qpdf --check --password=reader "$work/$d/hello-aes256.pdf" >/dev/null || fail "$d/hello-aes256.pdf does not open with its password"
  qpdf --check "$work/$d/hello-signed.pdf" >/dev/null || fail "$d/hello-signed.pdf is not a valid file"
  signed=$(pdfsig -nocert "$work/$d/hello-signed.pdf" 2>&1) || true
  for want_text in "Signature is Valid." "Total document signed" "Common Name: Zorva Example Signer"; do
    case $signed in *"$want_text"*) ;; *) fail "$d/hello-signed.pdf: no \"$want_text\" in $signed" ;; esac
  done
done
# The example's text and image pages against two independent readers of
# the PDFs it saved, at the same 150 dpi: PSNR(example, mutool) at least
# 20 dB and at most 2 dB below PSNR(mutool, pdftoppm), each capped at 40 dB.
page_fidelity() {  # folder, stem: <stem>.pdf and the example's <stem>.ppm
  mutool draw -q -N -r 150 -c rgb -F pnm -o "$1/mutool-$2.ppm" "$1/$2.pdf" 1 >/dev/null 2>&1 || return 1
  pdftoppm -r 150 -singlefile "$1/$2.pdf" "$1/poppler-$2" || return 1
  /usr/bin/python3 - "$1/$2.ppm" "$1/mutool-$2.ppm" "$1/poppler-$2.ppm" <<'PY'
import math, os, sys
from PIL import Image, ImageChops, ImageStat
ours, mutool, poppler = (Image.open(p).convert("RGB") for p in sys.argv[1:4])
def psnr(a, b):
    w, h = min(a.width, b.width), min(a.height, b.height)
    diff = ImageChops.difference(a.crop((0, 0, w, h)), b.crop((0, 0, w, h)))
    mse = sum(ImageStat.Stat(diff).sum2) / (w * h * 3)
    return 40.0 if mse == 0 else min(40.0, 10 * math.log10(255 * 255 / mse))
got, peers = psnr(ours, mutool), psnr(mutool, poppler)
print("%s: example vs mutool %.2f dB, mutool vs pdftoppm %.2f dB" % (os.path.basename(sys.argv[1]), got, peers))
sys.exit(0 if got >= 20 and got >= peers - 2 else 1)
PY
}
# The report against its own definition: rows, group sums, page footers
# and the group header's filled bar in pdftoppm's picture and the example's.
report_pages=$(echo "$out_tree" | sed -n 's/^wrote hello-report\.pdf with \([0-9]*\) pages$/\1/p')
[ -n "$report_pages" ] || fail "the example printed no page count for hello-report.pdf"
report=$(/usr/bin/python3 "$source/tests/install/check_report.py" "$work/tree" "$report_pages") || fail "$report"
hello_pdf=$work/tree/hello.pdf
figures=$(page_fidelity "$work/tree" hello-text) || fail "hello-text.ppm does not match the readers: $figures"
image_figures=$(page_fidelity "$work/tree" hello-images) || fail "hello-images.ppm does not match the readers: $image_figures"
rm -f "$work/tree"/mutool-hello-*.ppm "$work/tree"/poppler-hello-*.ppm
# The form page's two signature fields: both /Sig, the form keeps the
# signatures, the first shows the host's template with its mark and the
# second the generated grey frame.
sig_fields=$(qpdf --json=2 --json-key=acroform "$hello_pdf" | /usr/bin/python3 -c '
import json, sys
for f in json.load(sys.stdin)["acroform"]["fields"]:
    if f["fieldtype"] == "/Sig": print(f["fullname"])')
[ "$sig_fields" = "approval
witness" ] || fail "hello.pdf signature fields: $sig_fields"
mutool show "$hello_pdf" trailer/Root/AcroForm | grep "/SigFlags 3" >/dev/null || fail "hello.pdf has no /SigFlags 3"
/usr/bin/python3 - "$hello_pdf" <<'PY' || fail "hello.pdf signature appearances"
import sys, pikepdf
pdf = pikepdf.open(sys.argv[1])
fields = {str(f.T): f for f in pdf.Root.AcroForm.Fields if f.get("/FT") == "/Sig"}
drawn = fields["approval"].AP.N
content = drawn.read_bytes().decode("latin-1")
fonts = drawn.Resources.Font
marks = [a for a in fonts.keys() if str(fonts[a].BaseFont) == "/Helvetica" and
         "q 1 0.82 0 rg BT %s 19.00 Tf 174.40 22.00 Td (?) Tj ET Q\n" % a in content]
generated = fields["witness"].AP.N.read_bytes().decode("latin-1")
ok = (drawn.Subtype == "/Form" and list(drawn.BBox) == [0, 0, 200, 50] and
      "0.5 0.5 199 49 re\nS\n" in content and "(Approved for release) Tj" in content and marks and
      "0.6 0.6 0.6 RG" in generated)
sys.exit(0 if ok else 1)
PY
[ "$(qpdf --show-npages "$work/pc/run/hello.pdf")" = "$(qpdf --show-npages "$work/tree/hello.pdf")" ] || fail "page counts"
# merged.pdf starts with every page of hello.pdf, so the source's outline,
# named destinations and attachments must reach the same page numbers.
outline() {
  qpdf --json --json-key=outlines "$1" | python3 -c '
import json, sys
def walk(items, depth):
    for o in items:
        print("  " * depth + o["title"], o["destpageposfrom1"])
        walk(o["kids"], depth + 1)
walk(json.load(sys.stdin)["outlines"], 0)'
}
hello=$work/tree/hello.pdf merged=$work/tree/merged.pdf
[ -n "$(outline "$hello")" ] || fail "hello.pdf has no outline"
[ "$(outline "$merged")" = "$(outline "$hello")" ] || fail "merged.pdf outline: $(outline "$merged")"
[ "$(pdfinfo -dests "$merged" | tail -n +2)" = "$(pdfinfo -dests "$hello" | tail -n +2)" ] || fail "merged.pdf destinations"
[ "$(pdfdetach -list "$merged")" = "$(pdfdetach -list "$hello")" ] || fail "merged.pdf attachments"
echo "$figures"
echo "$image_figures"
echo "$report"
echo "installed $version: pkg-config and CMake hosts agree with the example"
