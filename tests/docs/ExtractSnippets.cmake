# Turns the ```cpp blocks of the documentation files into one GoogleTest source, so every snippet
# users read is compiled and run in each test run. A block's #include lines go to the top of the file;
# the rest becomes the body of TEST(<File>Snippet, Line<n>) (ReadmeSnippet, GuideSnippet), n the line
# of the block's opening fence. Snippets check what they claim with assert, which stays on here in
# every build type. Run with cmake -P:
#   KX_DOCS    the markdown files (a list)
#   KX_OUTPUT  the source to write (rewritten only when it changes, so nothing rebuilds needlessly)
cmake_minimum_required(VERSION 3.20)

set(includes)
set(tests)
foreach(doc ${KX_DOCS})
  get_filename_component(name "${doc}" NAME_WE)
  string(MAKE_C_IDENTIFIER "${name}" name)
  string(TOLOWER "${name}" name)
  string(SUBSTRING "${name}" 0 1 first)
  string(TOUPPER "${first}" first)
  string(SUBSTRING "${name}" 1 -1 rest)
  set(name "${first}${rest}")
  # One list entry per line: the characters CMake's lists give a meaning stand in for themselves as
  # placeholders until the source is written.
  file(READ "${doc}" text)
  string(REPLACE ";" "<kx-semicolon>" text "${text}")
  string(REPLACE "[" "<kx-open>" text "${text}")
  string(REPLACE "]" "<kx-close>" text "${text}")
  string(REPLACE "\n" ";" lines "${text}")
  set(in_block FALSE)
  set(number 0)
  foreach(line IN LISTS lines)
    math(EXPR number "${number} + 1")
    if(NOT in_block)
      if(line MATCHES "^```cpp[ \t]*$")
        set(in_block TRUE)
        set(body "")
        set(start ${number})
      endif()
    elseif(line MATCHES "^```[ \t]*$")
      set(in_block FALSE)
      string(APPEND tests "\nTEST(${name}Snippet, Line${start}) {\n  theHold.Flush();\n  {\n${body}  }\n"
             "  while (theHold.BeginDepth() > 0) theHold.Cancel();\n  theHold.Flush();\n}\n")
    elseif(line MATCHES "^[ \t]*#[ \t]*include")
      string(STRIP "${line}" line)
      list(APPEND includes "${line}")
    else()
      string(APPEND body "    ${line}\n")
    endif()
  endforeach()
  if(in_block)
    message(FATAL_ERROR "${doc}: the cpp block opened at line ${start} is not closed")
  endif()
endforeach()
list(REMOVE_DUPLICATES includes)
list(SORT includes)
string(REPLACE ";" "\n" includes "${includes}")

set(source "// Generated from ${KX_DOCS} by tests/docs/ExtractSnippets.cmake; edit the documents instead.
#undef NDEBUG
#include <gtest/gtest.h>

#include <cassert>

${includes}
#include \"host/Hold.h\"

namespace {
${tests}
}  // namespace
")
string(REPLACE "<kx-semicolon>" ";" source "${source}")
string(REPLACE "<kx-open>" "[" source "${source}")
string(REPLACE "<kx-close>" "]" source "${source}")
set(old "")
if(EXISTS "${KX_OUTPUT}")
  file(READ "${KX_OUTPUT}" old)
endif()
if(NOT old STREQUAL source)
  file(WRITE "${KX_OUTPUT}" "${source}")
endif()
