# Run by `cmake --install`: installs every header of platform/<dir> and src/<dir> to
# <prefix>/<KX_INCLUDE_DEST>/<dir>, except the private ones, which a client must not include:
#   - kernel headers that include an OCCT header (*.hxx) or another private kernel header (a client
#     would need OCCT);
#   - the library's own machinery, by name (kx_private_patterns below): undo records and the in-memory
#     undo streams, the model's member tests, load-time callbacks and their records, the atomic file
#     replacement and test hooks. A new header named like one of them stays private too.
# A public header that includes a private one stops the install. (Runs inside the generated
# cmake_install.cmake, under CMake's oldest policies: no IN_LIST.)
#
# With KX_LIST_HEADERS set (cmake -DKX_SOURCE_DIR=<root> -DKX_LIST_HEADERS=<file> -P ...), installs
# nothing and writes the choice to <file> instead, one "public <path>" or "private <path>" line per
# header (<path> from the source root): scripts/mark_exports.py marks what the libraries export by it.

# Rooted names (core/KxModelMembers.h) matching any of these are private: undo records
# (KxDefaultRestore.h, host/RefChangeRestore.h), the in-memory undo streams and their buffer, the
# model's member tests, post-load callbacks and the legacy texture record an older surface chunk
# carries until its callback ran, the atomic file replacement behind SceneFile::SaveFile (with its
# fault hook), and test hooks (host/SceneFileTesting.h).
set(kx_private_patterns "Restores?\\.h$" "^core/KxUndo" "Members\\.h$" "PostLoad\\.h$"
    "^surfaces/KxLegacyTextureRecord\\.h$" "^host/AtomicFile\\.h$" "Testing\\.h$")

# file(INSTALL) adds DESTDIR itself.
if(IS_ABSOLUTE "${KX_INCLUDE_DEST}")
  set(include_root "${KX_INCLUDE_DEST}")
else()
  set(include_root "${CMAKE_INSTALL_PREFIX}/${KX_INCLUDE_DEST}")
endif()

# Rooted header names (kernel/ZqCurve.h) and the files they stand for.
set(headers)
foreach(root platform src)
  file(GLOB rel RELATIVE "${KX_SOURCE_DIR}/${root}" "${KX_SOURCE_DIR}/${root}/*/*.h")
  foreach(h ${rel})
    list(APPEND headers ${h})
    set(file_of_${h} "${KX_SOURCE_DIR}/${root}/${h}")
  endforeach()
endforeach()
list(SORT headers)

# What each header includes: OCCT headers, and the project's headers by their rooted names.
foreach(h ${headers})
  file(STRINGS "${file_of_${h}}" lines REGEX "^[ \t]*#[ \t]*include")
  set(occt_of_${h})
  set(includes_of_${h})
  foreach(line ${lines})
    if(line MATCHES "<([^>]+\\.hxx)>")
      list(APPEND occt_of_${h} ${CMAKE_MATCH_1})
    elseif(line MATCHES "\"([^\"]+)\"")
      list(APPEND includes_of_${h} ${CMAKE_MATCH_1})
    endif()
  endforeach()
endforeach()

set(private)
foreach(h ${headers})
  if(h MATCHES "^kernel/" AND occt_of_${h})
    list(APPEND private ${h})
  endif()
  foreach(pattern ${kx_private_patterns})
    if(h MATCHES "${pattern}")
      list(APPEND private ${h})
      break()
    endif()
  endforeach()
endforeach()
list(REMOVE_DUPLICATES private)
set(grew TRUE)
while(grew)
  set(grew FALSE)
  foreach(h ${headers})
    list(FIND private ${h} at)
    if(NOT h MATCHES "^kernel/" OR at GREATER -1)
      continue()
    endif()
    foreach(inc ${includes_of_${h}})
      list(FIND private ${inc} at)
      if(at GREATER -1)
        list(APPEND private ${h})
        set(grew TRUE)
        break()
      endif()
    endforeach()
  endforeach()
endwhile()

set(listing "")
foreach(h ${headers})
  file(RELATIVE_PATH source_path "${KX_SOURCE_DIR}" "${file_of_${h}}")
  list(FIND private ${h} at)
  if(at GREATER -1)
    string(APPEND listing "private ${source_path}\n")
    continue()
  endif()
  string(APPEND listing "public ${source_path}\n")
  if(occt_of_${h})
    message(FATAL_ERROR "${h} includes OCCT (${occt_of_${h}}); only platform/kernel's private headers may")
  endif()
  foreach(inc ${includes_of_${h}})
    list(FIND private ${inc} at)
    if(at GREATER -1)
      message(FATAL_ERROR "${h} includes the private ${inc}, which is not installed")
    endif()
  endforeach()
  if(NOT DEFINED KX_LIST_HEADERS)
    get_filename_component(dir "${h}" DIRECTORY)
    file(INSTALL "${file_of_${h}}" DESTINATION "${include_root}/${dir}")
  endif()
endforeach()
if(DEFINED KX_LIST_HEADERS)
  file(WRITE "${KX_LIST_HEADERS}" "${listing}")
endif()
