execute_process(COMMAND nm -D --defined-only ${LIB} OUTPUT_VARIABLE out RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "nm failed on ${LIB}")
endif()
string(REGEX MATCHALL "[0-9a-f]+ [A-Za-z] [^\n]+" rows "${out}")
set(names "")
foreach(row ${rows})
  string(REGEX REPLACE "^[0-9a-f]+ [A-Za-z] " "" name "${row}")
  list(APPEND names ${name})
endforeach()
list(SORT names)
set(expected CheckPicIsClearKX DetectSideLine FreeKarvex GetSideLinePos InitKarvex
    ObtainCharCount ObtainCharPosition ObtainFieldName ObtainOnePhoneNumber
    ObtainPhoneNumberCount ObtainRecogResult ObtainResultCount ObtainResultPosition
    ObtainVersionInfo RecogImage RecogMemory RecogSideLineImage SetCardROI SetSaveImagePath
    SplitPhoneNumber)
if(NOT names STREQUAL expected)
  message(FATAL_ERROR "exported symbols differ:\n got: ${names}\n want: ${expected}")
endif()
message(STATUS "exports: exactly the twenty functions")
