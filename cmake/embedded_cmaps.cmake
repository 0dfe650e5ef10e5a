# The built-in CMaps: the CJK encodings of the four character collections
# and their CID-to-Unicode maps, read from the host's CMap resources at build
# time and deflated into the library (one generated source per CMap, in the
# build tree only), so that no CMap file is needed at run time.

set(ZORVA_CMAP_ROOT /usr/share/poppler/cMap)

# Collection folder / CMap name, in the order of the built-in index.
set(ZORVA_EMBEDDED_CMAPS
  Adobe-GB1/GBK-EUC-H Adobe-GB1/GBKp-EUC-H Adobe-GB1/GBK2K-H Adobe-GB1/GB-EUC-H
  Adobe-GB1/GBpc-EUC-H Adobe-GB1/UniGB-UCS2-H
  Adobe-CNS1/B5pc-H Adobe-CNS1/ETen-B5-H Adobe-CNS1/ETenms-B5-H Adobe-CNS1/UniCNS-UCS2-H
  Adobe-Japan1/90ms-RKSJ-H Adobe-Japan1/90pv-RKSJ-H Adobe-Japan1/EUC-H Adobe-Japan1/H
  Adobe-Japan1/UniJIS-UCS2-H
  Adobe-Korea1/KSC-EUC-H Adobe-Korea1/KSCms-UHC-H Adobe-Korea1/UniKS-UCS2-H
  Adobe-GB1/Adobe-GB1-UCS2 Adobe-CNS1/Adobe-CNS1-UCS2 Adobe-Japan1/Adobe-Japan1-UCS2
  Adobe-Korea1/Adobe-Korea1-UCS2
  Adobe-GB1/GBK-EUC-V Adobe-GB1/GBK2K-V Adobe-GB1/GB-EUC-V Adobe-GB1/GBpc-EUC-V Adobe-GB1/UniGB-UCS2-V
  Adobe-CNS1/B5pc-V Adobe-CNS1/ETen-B5-V Adobe-CNS1/ETenms-B5-V Adobe-CNS1/UniCNS-UCS2-V
  Adobe-Japan1/90ms-RKSJ-V Adobe-Japan1/90pv-RKSJ-V Adobe-Japan1/EUC-V Adobe-Japan1/V
  Adobe-Japan1/UniJIS-UCS2-V
  Adobe-Korea1/KSC-EUC-V Adobe-Korea1/KSCms-UHC-V Adobe-Korea1/UniKS-UCS2-V)

# The deflating generator of the substitute fonts serves here too.
set(ZORVA_CMAP_GEN_DIR ${CMAKE_BINARY_DIR}/generated/cmaps)
file(MAKE_DIRECTORY ${ZORVA_CMAP_GEN_DIR})
foreach(rel ${ZORVA_EMBEDDED_CMAPS})
  get_filename_component(name ${rel} NAME)
  # Symbol: CMAPZ_ and the name with '-' as '_' (CMAPZ_90ms_RKSJ_H).
  string(REPLACE "-" "_" symbol "CMAPZ_${name}")
  set(src ${ZORVA_CMAP_ROOT}/${rel})
  if(NOT EXISTS ${src})
    message(FATAL_ERROR "CMap resource ${src} not found; run scripts/setup (package poppler-data).")
  endif()
  set(out ${ZORVA_CMAP_GEN_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND zorva_font_blob_gen ${src} ${symbol} ${out}
    DEPENDS zorva_font_blob_gen ${src}
    COMMENT "Deflating CMap ${name}"
    VERBATIM)
  target_sources(zorva_objs PRIVATE ${out})
endforeach()
