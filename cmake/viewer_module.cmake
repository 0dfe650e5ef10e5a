# The preview window's GTK 3 module. The engine loads it with dlopen from
# its own folder the first time a window is wanted, so the engine itself
# and the hosts that never show a window need no toolkit. It exposes one
# entry, the table of window operations.
if(ZORVA_VIEWER)
  pkg_check_modules(GTK3 REQUIRED IMPORTED_TARGET gtk+-3.0)
  file(GLOB ZORVA_VIEWER_MODULE_SOURCES CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/viewer/gtk/*.cpp)
  add_library(zorva-viewer MODULE ${ZORVA_VIEWER_MODULE_SOURCES})
  target_include_directories(zorva-viewer PRIVATE ${PROJECT_SOURCE_DIR}/src)
  target_link_libraries(zorva-viewer PRIVATE PkgConfig::GTK3 zorva)
  set_target_properties(zorva-viewer PROPERTIES
    CXX_VISIBILITY_PRESET hidden
    VISIBILITY_INLINES_HIDDEN ON
    LIBRARY_OUTPUT_DIRECTORY $<TARGET_FILE_DIR:zorva>)
  # Template code of the standard library would otherwise be visible too.
  set(ZORVA_VIEWER_MODULE_MAP ${PROJECT_SOURCE_DIR}/cmake/viewer_module.map)
  target_link_options(zorva-viewer PRIVATE -Wl,--version-script=${ZORVA_VIEWER_MODULE_MAP})
  set_target_properties(zorva-viewer PROPERTIES LINK_DEPENDS ${ZORVA_VIEWER_MODULE_MAP})
  if(NOT ZORVA_FUZZ)
    target_link_options(zorva-viewer PRIVATE -Wl,--no-undefined)
  endif()
  install(TARGETS zorva-viewer LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
endif()
