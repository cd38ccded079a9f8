// The host's wide string. Holds a std::wstring (UTF-32 on Linux); files and undo snapshots carry
// UTF-16LE, so conversions to and from UTF-16 and narrow code pages are explicit and can fail.
#pragma once

#include <cstddef>
#include <string>

#include "host/HostExport.h"

class KX_HOST_API WStr {
 public:
  WStr() = default;
  WStr(const wchar_t* s) : m_text(s ? s : L"") {}
  WStr(const wchar_t* s, size_t n) : m_text(s ? std::wstring(s, n) : std::wstring()) {}
  explicit WStr(std::wstring s) : m_text(std::move(s)) {}

  const wchar_t* data() const { return m_text.c_str(); }
  const std::wstring& str() const { return m_text; }
  int Length() const { return static_cast<int>(m_text.size()); }
  bool Empty() const { return m_text.empty(); }

  bool operator==(const WStr& o) const { return m_text == o.m_text; }
  bool operator!=(const WStr& o) const { return m_text != o.m_text; }
  WStr& operator=(const wchar_t* s) {
    m_text = s ? s : L"";
    return *this;
  }
  WStr& operator+=(const WStr& o) {
    m_text += o.m_text;
    return *this;
  }

  // printf-style formatting with the wide conversions of this platform ("%ls" for wide strings).
  static WStr Format(const wchar_t* fmt, ...);

  // UTF-16 text without the terminating zero.
  std::u16string ToUtf16() const;
  // The first code units of ToUtf16, at most limit of them and never half a surrogate pair, into out;
  // answers how many. Allocates nothing.
  size_t ToUtf16(char16_t* out, size_t limit) const;
  // From at most n UTF-16 code units, stopping at the first zero; unpaired surrogates become U+FFFD.
  static WStr FromUtf16(const char16_t* s, size_t n);

  // To a narrow code page (65001 UTF-8, 1252 Western, and every page the C library's iconv knows,
  // such as 932). False when some character cannot be written or the page is unknown; out is then
  // empty.
  bool ToNarrow(unsigned codePage, std::string& out) const;
  // From narrow text in a code page, reading at most maxBytes and stopping at the first zero. Bytes
  // that make no character become U+FFFD; in a page that cannot be converted at all, the ASCII bytes
  // are kept and every other byte becomes U+FFFD.
  static WStr FromNarrow(unsigned codePage, const char* s, size_t maxBytes);
  // True when text can be converted to and from codePage.
  static bool CanConvertCodePage(unsigned codePage);

 private:
  std::wstring m_text;
};
