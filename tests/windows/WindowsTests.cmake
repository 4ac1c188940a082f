# Test suites of the Windows build. GoogleTest is built from Debian's source
# package with the cross compiler; every suite is one CTest test that CTest
# runs through the cross-compiling emulator (Wine) on Linux.
#
# Left out: address, api, fields, sideline and templates spell their texts as
# char16_t literals, which the Windows KXChar (wchar_t) does not take; kernel
# and recog need FreeType and the dictionary trainer; codec builds its test
# files with libjpeg and libpng and uses mkdtemp (windows/WindowsCodecTest.cpp
# covers the Windows codecs instead); orientation looks for libGlyphCore.so;
# install runs cmake --install and pkg-config; fuzz needs libFuzzer.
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

foreach(child image layout steps)
  add_subdirectory(${child})
endforeach()
include(${CMAKE_CURRENT_SOURCE_DIR}/windows/PlatformTests.cmake)
add_custom_target(karvex_windows_tests DEPENDS image_tests layout_tests steps_tests windows_tests)
