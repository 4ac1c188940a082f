# The Windows platform layer and Karvex.dll as a host loads it: wide and long
# file names, the module folder, loading by absolute path, the code pages,
# a missing classifier module and a missing data folder; image files through
# the platform imaging library, hostile ones included.
karvex_test(windows_tests
            SOURCES ${CMAKE_CURRENT_LIST_DIR}/WindowsPlatformTest.cpp
                    ${CMAKE_CURRENT_LIST_DIR}/WindowsCodecTest.cpp
            DEPS karvex_image karvex_platform)
target_include_directories(windows_tests PRIVATE ${KARVEX_ROOT})
target_compile_definitions(windows_tests PRIVATE KARVEX_TEST_DATA_DIR="${KARVEX_WINDOWS_TEST_DATA}")
add_dependencies(windows_tests karvex GlyphCore)
