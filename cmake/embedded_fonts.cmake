# Substitute font programs for the standard fonts, deflated into the library
# at build time so that it needs no font file at run time. The generated
# sources live in the build tree only and are remade when a program changes.

set(ZORVA_FONT_DIRS
  /usr/share/fonts/truetype/liberation2
  /usr/share/fonts/truetype/crosextra)

# symbol = font file, in the order of the substitute font map.
set(ZORVA_EMBEDDED_FONTS
  FNTZ_ARIAL=LiberationSans-Regular.ttf
  FNTZ_ARIALBD=LiberationSans-Bold.ttf
  FNTZ_ARIALI=LiberationSans-Italic.ttf
  FNTZ_ARIALBI=LiberationSans-BoldItalic.ttf
  FNTZ_TIMES=LiberationSerif-Regular.ttf
  FNTZ_TIMESBD=LiberationSerif-Bold.ttf
  FNTZ_TIMESI=LiberationSerif-Italic.ttf
  FNTZ_TIMESBI=LiberationSerif-BoldItalic.ttf
  FNTZ_COUR=LiberationMono-Regular.ttf
  FNTZ_COURBD=LiberationMono-Bold.ttf
  FNTZ_COURI=LiberationMono-Italic.ttf
  FNTZ_COURBI=LiberationMono-BoldItalic.ttf
  FNTZ_CALIBRI=Carlito-Regular.ttf
  FNTZ_CALIBRIB=Carlito-Bold.ttf
  FNTZ_CALIBRII=Carlito-Italic.ttf
  FNTZ_CALIBRIZ=Carlito-BoldItalic.ttf)

# The generator runs on the build machine; it is built without the
# sanitizer and fuzzer flags the engine may carry.
add_executable(zorva_font_blob_gen ${PROJECT_SOURCE_DIR}/cmake/font_blob_gen.cpp)
target_link_libraries(zorva_font_blob_gen PRIVATE ZLIB::ZLIB)
set_target_properties(zorva_font_blob_gen PROPERTIES COMPILE_OPTIONS "-Wall;-Wextra" LINK_OPTIONS "")

set(ZORVA_FONT_GEN_DIR ${CMAKE_BINARY_DIR}/generated/fonts)
file(MAKE_DIRECTORY ${ZORVA_FONT_GEN_DIR})
foreach(pair ${ZORVA_EMBEDDED_FONTS})
  string(REPLACE "=" ";" parts ${pair})
  list(GET parts 0 symbol)
  list(GET parts 1 file)
  find_file(ZORVA_FONT_${symbol} ${file} PATHS ${ZORVA_FONT_DIRS} NO_DEFAULT_PATH)
  if(NOT ZORVA_FONT_${symbol})
    message(FATAL_ERROR "Font program ${file} not found in ${ZORVA_FONT_DIRS}; run scripts/setup "
                        "(packages fonts-liberation2 and fonts-crosextra-carlito).")
  endif()
  set(out ${ZORVA_FONT_GEN_DIR}/${symbol}.cpp)
  add_custom_command(OUTPUT ${out}
    COMMAND zorva_font_blob_gen ${ZORVA_FONT_${symbol}} ${symbol} ${out}
    DEPENDS zorva_font_blob_gen ${ZORVA_FONT_${symbol}}
    COMMENT "Deflating ${file}"
    VERBATIM)
  target_sources(zorva_objs PRIVATE ${out})
endforeach()
