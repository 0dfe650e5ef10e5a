# The default output-intent profile (sRGB IEC61966-2.1 display profile),
# deflated into the library at build time like the substitute fonts, so a
# save needs no profile file at run time. The generated source lives in the
# build tree only and is remade when the profile changes.

find_file(ZORVA_SRGB_PROFILE sRGB.icc PATHS /usr/share/color/icc NO_DEFAULT_PATH)
if(NOT ZORVA_SRGB_PROFILE)
  message(FATAL_ERROR "Profile sRGB.icc not found in /usr/share/color/icc; run scripts/setup "
                      "(package icc-profiles-free).")
endif()

set(ZORVA_ICC_GEN_DIR ${CMAKE_BINARY_DIR}/generated/icc)
file(MAKE_DIRECTORY ${ZORVA_ICC_GEN_DIR})
set(ZORVA_ICC_OUT ${ZORVA_ICC_GEN_DIR}/ICCZ_SRGB.cpp)
# The blob generator of the embedded fonts deflates any file.
add_custom_command(OUTPUT ${ZORVA_ICC_OUT}
  COMMAND zorva_font_blob_gen ${ZORVA_SRGB_PROFILE} ICCZ_SRGB ${ZORVA_ICC_OUT}
  DEPENDS zorva_font_blob_gen ${ZORVA_SRGB_PROFILE}
  COMMENT "Deflating sRGB.icc"
  VERBATIM)
target_sources(zorva_objs PRIVATE ${ZORVA_ICC_OUT})
