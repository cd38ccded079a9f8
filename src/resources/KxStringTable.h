// The library's compiled-in string table: default names of the objects the library makes for itself,
// names of animation-tree entries and the library description. Read through GetString
// (core/KxLibrary.h), which copies a text into the shared string buffer.
#pragma once

#include "core/KxExport.h"

// The text of string id, or null when the table has no such string.
KX_API const wchar_t* KxFindStringResource(int id);
