// GetString over the compiled-in string table.
#include "core/KxGetString.h"

#include "core/KxLibraryEntry.h"
#include "resources/KxStringTable.h"

namespace {
wchar_t g_stringBuffer[kKxStringBufferSize];
}  // namespace

const wchar_t* GetString(int id) {
  if (KxModuleHandle() == nullptr) return nullptr;
  const wchar_t* text = KxFindStringResource(id);
  if (text == nullptr) return nullptr;
  int n = 0;
  // Stopping at index 255 leaves room for the terminator written below, so a text of 300
  // characters comes back as its first 255.
  for (; n < kKxStringBufferSize - 1 && text[n] != L'\0'; ++n) g_stringBuffer[n] = text[n];
  g_stringBuffer[n] = L'\0';
  return g_stringBuffer;
}
