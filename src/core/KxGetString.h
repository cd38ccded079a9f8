// GetString: the library's strings by id, through one shared buffer.
#pragma once

#include "core/KxExport.h"

// Size in wide characters of the shared string buffer (255 characters and a terminating zero).
constexpr int kKxStringBufferSize = 256;

// Copies string id of the library's string table into the shared buffer and returns the buffer; null
// when the library is not attached or the string does not exist. The next call overwrites the
// buffer, so callers copy the text at once. Not for use from several threads at a time.
KX_API const wchar_t* GetString(int id);
