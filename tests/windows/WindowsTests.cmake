# Test suites of the Windows build. GoogleTest is built from Debian's source
# package with the cross compiler; every suite is one CTest test that CTest
# runs through the cross-compiling emulator (Wine) on Linux.
#
# Left out: kernel and recog need FreeType and the dictionary trainer (recog
# gives only its stand-in classifier module, which fields takes); codec builds
# its test files with libjpeg and libpng and uses mkdtemp
# (windows/WindowsCodecTest.cpp covers the Windows codecs instead); cli runs
# the Linux command; install runs cmake --install and pkg-config; fuzz needs
# libFuzzer.
set(KARVEX_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for the Windows tests")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${KARVEX_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)

function(karvex_test name)
  cmake_parse_arguments(T "" "" "SOURCES;DEPS" ${ARGN})
  add_executable(${name} ${T_SOURCES})
  target_link_libraries(${name} PRIVATE ${T_DEPS} gtest gtest_main)
  # Wine reads a path that starts with '/' on the drive that maps the Linux root.
  target_compile_definitions(${name} PRIVATE
    KARVEX_SOURCE_DIR="${KARVEX_ROOT}" KARVEX_CARDS_DIR="${KARVEX_ROOT}/../shared/cards"
    _USE_MATH_DEFINES)
  add_test(NAME ${name} COMMAND ${name})
  set_tests_properties(${name} PROPERTIES TIMEOUT 600)
endfunction()

# Modules are loaded by absolute path only, which on Windows starts with a
# drive: under Wine, Z: is the Linux root.
set(KARVEX_TEST_PATH_PREFIX Z:)

# The suites that read sample cards with the real classifier find the Linux
# build's dictionaries where they look for them, beside bin/.
set(KARVEX_WINDOWS_TEST_DATA ${KARVEX_ROOT}/build/data CACHE PATH
    "Dictionaries and Address.txt for the Windows tests (the Linux build's data folder)")
file(REMOVE ${CMAKE_BINARY_DIR}/data)
file(CREATE_LINK ${KARVEX_WINDOWS_TEST_DATA} ${CMAKE_BINARY_DIR}/data SYMBOLIC)

set(KARVEX_WINDOWS_SUITES image layout steps recog api templates address sideline fields orientation
    linereader)
foreach(child ${KARVEX_WINDOWS_SUITES})
  add_subdirectory(${child})
endforeach()
include(${CMAKE_CURRENT_SOURCE_DIR}/windows/PlatformTests.cmake)
add_custom_target(karvex_windows_tests DEPENDS image_tests layout_tests steps_tests api_tests
                  template_tests address_tests sideline_tests fields_tests orientation_tests
                  windows_tests linereader_tests)
