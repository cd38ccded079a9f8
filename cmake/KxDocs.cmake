# The API reference, generated from the public headers by Doxygen when it is installed (it is optional:
# scripts/deps.sh does not install it and nothing else needs it): `cmake --build <build> --target docs`
# writes <build>/docs/html and the list of undocumented members to <build>/docs/warnings.txt. The
# headers document with plain // comments, so a filter (KxDoxygenFilter.sh) turns a comment line into a
# documentation line for Doxygen only.
find_package(Doxygen QUIET)
if(NOT DOXYGEN_FOUND)
  return()
endif()
set(DOXYGEN_PROJECT_NAME kxnurbs)
set(DOXYGEN_PROJECT_NUMBER ${PROJECT_VERSION})
set(DOXYGEN_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/docs)
set(DOXYGEN_FILE_PATTERNS *.h)
set(DOXYGEN_RECURSIVE YES)
# What is not installed (cmake/KxInstallHeaders.cmake), as near as Doxygen's patterns say it: the
# private headers by name and the kernel's OCCT side.
set(DOXYGEN_EXCLUDE_PATTERNS *Restore.h *Restores.h */core/KxUndo* *Members.h *PostLoad.h
    */KxLegacyTextureRecord.h */host/AtomicFile.h *Testing.h */kernel/*Occt*)
set(DOXYGEN_EXTRACT_ALL NO)
set(DOXYGEN_EXTRACT_PRIVATE NO)
set(DOXYGEN_GENERATE_LATEX NO)
set(DOXYGEN_WARN_IF_UNDOCUMENTED YES)
set(DOXYGEN_WARN_LOGFILE ${PROJECT_BINARY_DIR}/docs/warnings.txt)
set(DOXYGEN_QUIET YES)
set(DOXYGEN_JAVADOC_AUTOBRIEF YES)
set(DOXYGEN_MACRO_EXPANSION YES)
set(DOXYGEN_PREDEFINED "KX_API=" "KX_HOST_API=" "KX_GEOM_API=" "KX_KERNEL_API=")
set(DOXYGEN_STRIP_FROM_INC_PATH ${PROJECT_SOURCE_DIR}/platform ${PROJECT_SOURCE_DIR}/src)
set(DOXYGEN_STRIP_FROM_PATH ${PROJECT_SOURCE_DIR})
set(DOXYGEN_INPUT_FILTER "sh ${PROJECT_SOURCE_DIR}/cmake/KxDoxygenFilter.sh")
set(DOXYGEN_USE_MDFILE_AS_MAINPAGE ${PROJECT_SOURCE_DIR}/docs/guide.md)
doxygen_add_docs(docs ${PROJECT_SOURCE_DIR}/docs/guide.md ${PROJECT_SOURCE_DIR}/platform
                 ${PROJECT_SOURCE_DIR}/src
                 COMMENT "Generating the API reference")
