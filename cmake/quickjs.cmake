# The JavaScript engine, built from the sources that scripts/setup unpacks
# into deps/quickjs and patched in the build tree so that a regular
# expression and the built-ins that loop over lengths stop at the script's
# time budget, running out of memory cannot free the pending exception,
# indexing an object that is not an array reads no unwritten memory, the
# Unicode tables are read without misaligned loads, and a double is turned
# into an int only when it has an int value. Scripts get no file or OS
# access: the engine's libc layer is left out, as is its big-number code.
set(ZORVA_QJS_SOURCE ${PROJECT_SOURCE_DIR}/deps/quickjs)
set(ZORVA_QJS_PATCHES
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/regexp-interrupt.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/oom-backtrace.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/fast-array-read.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/builtin-interrupt.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/unaligned-table-read.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/null-list-copy.patch
  ${PROJECT_SOURCE_DIR}/third_party/quickjs/float-to-int-range.patch)
if(NOT EXISTS ${ZORVA_QJS_SOURCE}/quickjs.c)
  message(FATAL_ERROR "deps/quickjs is missing: run scripts/fetch-js-engine (it fetches the JavaScript engine's source with npm; scripts/setup runs it too)")
endif()
find_program(ZORVA_PATCH_PROGRAM patch REQUIRED)

set(ZORVA_QJS_DIR ${PROJECT_BINARY_DIR}/quickjs)
set(ZORVA_QJS_FILES quickjs.c libregexp.c libunicode.c cutils.c
  quickjs.h quickjs-atom.h quickjs-opcode.h libregexp.h libregexp-opcode.h
  libunicode.h libunicode-table.h cutils.h list.h)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS
  ${ZORVA_QJS_PATCHES} ${ZORVA_QJS_SOURCE}/VERSION)

# Copy and patch again only when the sources or a patch changed.
file(READ ${ZORVA_QJS_SOURCE}/VERSION zorva_qjs_version)
string(STRIP "${zorva_qjs_version}" zorva_qjs_version)
set(zorva_qjs_stamp "${zorva_qjs_version}")
foreach(p ${ZORVA_QJS_PATCHES})
  file(SHA256 ${p} zorva_qjs_patch_hash)
  string(APPEND zorva_qjs_stamp " ${zorva_qjs_patch_hash}")
endforeach()
set(zorva_qjs_old_stamp "")
if(EXISTS ${ZORVA_QJS_DIR}/stamp)
  file(READ ${ZORVA_QJS_DIR}/stamp zorva_qjs_old_stamp)
endif()
if(NOT zorva_qjs_old_stamp STREQUAL zorva_qjs_stamp)
  file(REMOVE_RECURSE ${ZORVA_QJS_DIR})
  file(MAKE_DIRECTORY ${ZORVA_QJS_DIR})
  foreach(f ${ZORVA_QJS_FILES})
    file(COPY ${ZORVA_QJS_SOURCE}/${f} DESTINATION ${ZORVA_QJS_DIR})
  endforeach()
  foreach(p ${ZORVA_QJS_PATCHES})
    execute_process(COMMAND ${ZORVA_PATCH_PROGRAM} -p1 --quiet --no-backup-if-mismatch -i ${p}
      WORKING_DIRECTORY ${ZORVA_QJS_DIR} RESULT_VARIABLE zorva_qjs_patch_result)
    if(NOT zorva_qjs_patch_result EQUAL 0)
      message(FATAL_ERROR "${p} does not apply to deps/quickjs")
    endif()
  endforeach()
  file(WRITE ${ZORVA_QJS_DIR}/stamp "${zorva_qjs_stamp}")
endif()

add_library(zorva_quickjs STATIC
  ${ZORVA_QJS_DIR}/quickjs.c ${ZORVA_QJS_DIR}/libregexp.c
  ${ZORVA_QJS_DIR}/libunicode.c ${ZORVA_QJS_DIR}/cutils.c)
set_target_properties(zorva_quickjs PROPERTIES
  POSITION_INDEPENDENT_CODE ON C_VISIBILITY_PRESET hidden C_STANDARD 11 C_EXTENSIONS ON)
target_compile_definitions(zorva_quickjs PRIVATE _GNU_SOURCE CONFIG_VERSION="${zorva_qjs_version}")
# Third-party code: its warnings are not ours to fix.
target_compile_options(zorva_quickjs PRIVATE -w)
if(ZORVA_SANITIZE)
  # The engine hands memcpy a null pointer with length 0 on every evaluation,
  # and packs opcodes by shifting into the sign bit of an int, which GCC
  # defines as two's complement and only the shift check reports.
  # GCC's undefined-behaviour set leaves out float-to-int conversions, which
  # the engine does on every number it makes.
  target_compile_options(zorva_quickjs PRIVATE -fno-sanitize=nonnull-attribute -fno-sanitize=shift
    -fsanitize=float-cast-overflow)
endif()
target_include_directories(zorva_quickjs SYSTEM INTERFACE $<BUILD_INTERFACE:${ZORVA_QJS_DIR}>)
target_link_libraries(zorva_quickjs PRIVATE m Threads::Threads)
target_link_libraries(zorva_objs PRIVATE zorva_quickjs)
