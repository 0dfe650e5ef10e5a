# What an installation holds: the shared library, the public headers, the
# licence texts of everything embedded in the library, and the files that
# tell pkg-config and CMake how to use it. Nothing else.
include(CMakePackageConfigHelpers)

install(TARGETS zorva EXPORT zorvaTargets
  LIBRARY DESTINATION ${CMAKE_INSTALL_LIBDIR})
install(FILES ${PROJECT_SOURCE_DIR}/include/zorva.h DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
install(DIRECTORY ${PROJECT_SOURCE_DIR}/include/zorva DESTINATION ${CMAKE_INSTALL_INCLUDEDIR})
if(EXISTS ${PROJECT_SOURCE_DIR}/licenses)
  install(DIRECTORY ${PROJECT_SOURCE_DIR}/licenses/ DESTINATION ${CMAKE_INSTALL_DOCDIR})
endif()

set(ZORVA_CMAKE_DIR ${CMAKE_INSTALL_LIBDIR}/cmake/zorva)
install(EXPORT zorvaTargets NAMESPACE zorva:: DESTINATION ${ZORVA_CMAKE_DIR})
configure_package_config_file(${PROJECT_SOURCE_DIR}/cmake/zorvaConfig.cmake.in
  ${PROJECT_BINARY_DIR}/zorvaConfig.cmake INSTALL_DESTINATION ${ZORVA_CMAKE_DIR})
write_basic_package_version_file(${PROJECT_BINARY_DIR}/zorvaConfigVersion.cmake
  VERSION ${PROJECT_VERSION} COMPATIBILITY SameMajorVersion)
install(FILES ${PROJECT_BINARY_DIR}/zorvaConfig.cmake ${PROJECT_BINARY_DIR}/zorvaConfigVersion.cmake
  DESTINATION ${ZORVA_CMAKE_DIR})

# The .pc file finds its prefix from its own place, so the tree can move.
file(RELATIVE_PATH ZORVA_PC_TO_PREFIX /${CMAKE_INSTALL_LIBDIR}/pkgconfig /)
string(REGEX REPLACE "/$" "" ZORVA_PC_TO_PREFIX "${ZORVA_PC_TO_PREFIX}")
set(ZORVA_PC_REQUIRES_PRIVATE "zlib libdeflate")
set(ZORVA_PC_LIBS_PRIVATE "-lpthread -ldl")
configure_file(${PROJECT_SOURCE_DIR}/cmake/zorva.pc.in ${PROJECT_BINARY_DIR}/zorva.pc @ONLY)
install(FILES ${PROJECT_BINARY_DIR}/zorva.pc DESTINATION ${CMAKE_INSTALL_LIBDIR}/pkgconfig)
