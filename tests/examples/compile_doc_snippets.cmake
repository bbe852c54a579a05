# Every ```cpp block of the pages in PAGES (a ;-list) compiles against the public headers with
# -Wall -Wextra as errors: what a reader copies builds cleanly.
#   cmake -DCXX=... -DINCLUDE=.../include -DPAGES="a.md;b.md" -DOUT=dir -P compile_doc_snippets.cmake
file(MAKE_DIRECTORY "${OUT}")
set(count 0)
foreach(page IN LISTS PAGES)
  file(READ "${page}" text)
  # A ; would split the list of blocks below.
  string(REPLACE ";" "@semicolon@" text "${text}")
  string(REGEX MATCHALL "```cpp\n[^`]*```" blocks "${text}")
  get_filename_component(stem "${page}" NAME_WE)
  set(index 0)
  foreach(block IN LISTS blocks)
    string(REGEX REPLACE "^```cpp\n" "" code "${block}")
    string(REGEX REPLACE "```$" "" code "${code}")
    string(REPLACE "@semicolon@" ";" code "${code}")
    math(EXPR index "${index} + 1")
    set(source "${OUT}/${stem}_${index}.cpp")
    file(WRITE "${source}" "${code}")
    execute_process(
      COMMAND "${CXX}" -std=c++20 -Wall -Wextra -Werror -fsyntax-only "-I${INCLUDE}" "${source}"
      RESULT_VARIABLE failed OUTPUT_VARIABLE out ERROR_VARIABLE out)
    if(failed)
      message(FATAL_ERROR "cpp block ${index} of ${page} does not compile cleanly:\n${out}")
    endif()
    math(EXPR count "${count} + 1")
  endforeach()
endforeach()
if(count EQUAL 0)
  message(FATAL_ERROR "no cpp blocks found in ${PAGES}")
endif()
message(STATUS "${count} cpp blocks compile cleanly")
