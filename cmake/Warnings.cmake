# High warnings for the project's own targets; third-party headers come in as system headers.
add_library(tessary_warnings INTERFACE)
if(MSVC)
  target_compile_options(tessary_warnings INTERFACE /W4 $<$<BOOL:${TESSARY_WERROR}>:/WX>)
else()
  target_compile_options(tessary_warnings INTERFACE
    -Wall -Wextra -Wpedantic -Wshadow -Wconversion -Wnon-virtual-dtor
    -Woverloaded-virtual -Wold-style-cast -Wcast-align -Wformat=2
    -Wimplicit-fallthrough
    $<$<BOOL:${TESSARY_WERROR}>:-Werror>)
endif()
