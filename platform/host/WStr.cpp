// WStr formatting and its explicit conversions: UTF-32 (wchar_t here) to and from UTF-16 with
// surrogate pairs, and to and from narrow code pages: 65001 (UTF-8) and 1252 (Western) here, every
// other through the C library's iconv. Files carry UTF-16 and narrow text, so these must not depend on
// the process locale.
#include "host/WStr.h"

#include <iconv.h>

#include <cerrno>
#include <cstdarg>
#include <cstdint>
#include <cwchar>
#include <new>
#include <vector>

namespace {

constexpr unsigned kCodePageUtf8 = 65001;
constexpr unsigned kCodePage1252 = 1252;
constexpr char32_t kReplacement = 0xFFFD;
// Formatting gives up past this many characters rather than grow without bound.
constexpr size_t kMaxFormatChars = size_t(1) << 20;

bool IsSurrogate(char32_t c) { return c >= 0xD800 && c <= 0xDFFF; }
bool IsScalarValue(char32_t c) { return c <= 0x10FFFF && !IsSurrogate(c); }

// Characters of bytes 0x80-0x9F in code page 1252. Bytes the page leaves undefined (0x81, 0x8D,
// 0x8F, 0x90, 0x9D) map to the C1 control of the same value, so every byte reads and writes back.
constexpr char16_t k1252High[32] = {0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021,
                                    0x02C6, 0x2030, 0x0160, 0x2039, 0x0152, 0x008D, 0x017D, 0x008F,
                                    0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022, 0x2013, 0x2014,
                                    0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178};

char32_t From1252(unsigned char b) {
  if (b >= 0x80 && b <= 0x9F) return k1252High[b - 0x80];
  return b;
}

// The 1252 byte of c; false when the page has no such character.
bool To1252(char32_t c, unsigned char& b) {
  if (c < 0x80 || (c >= 0xA0 && c <= 0xFF)) {
    b = static_cast<unsigned char>(c);
    return true;
  }
  for (int i = 0; i < 32; ++i) {
    if (k1252High[i] == c) {
      b = static_cast<unsigned char>(0x80 + i);
      return true;
    }
  }
  return false;
}

void AppendUtf8(char32_t c, std::string& out) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

// Decodes one UTF-8 sequence of s[0, n). Sets used to the bytes consumed; an ill-formed sequence
// consumes its longest valid prefix (at least one byte) and gives U+FFFD.
char32_t DecodeUtf8(const unsigned char* s, size_t n, size_t& used) {
  const unsigned char b0 = s[0];
  used = 1;
  if (b0 < 0x80) return b0;
  int extra;
  char32_t c;
  unsigned char lo = 0x80, hi = 0xBF;  // allowed range of the second byte
  if (b0 >= 0xC2 && b0 <= 0xDF) {
    extra = 1;
    c = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 <= 0xEF) {
    extra = 2;
    c = b0 & 0x0F;
    if (b0 == 0xE0) lo = 0xA0;  // no overlong forms
    if (b0 == 0xED) hi = 0x9F;  // no surrogates
  } else if (b0 >= 0xF0 && b0 <= 0xF4) {
    extra = 3;
    c = b0 & 0x07;
    if (b0 == 0xF0) lo = 0x90;
    if (b0 == 0xF4) hi = 0x8F;  // nothing past U+10FFFF
  } else {
    return kReplacement;
  }
  for (int i = 1; i <= extra; ++i) {
    if (static_cast<size_t>(i) >= n) return kReplacement;
    const unsigned char b = s[i];
    const unsigned char low = i == 1 ? lo : 0x80;
    const unsigned char high = i == 1 ? hi : 0xBF;
    if (b < low || b > high || b == 0) return kReplacement;
    c = (c << 6) | (b & 0x3F);
    used = static_cast<size_t>(i) + 1;
  }
  return c;
}

// The iconv name of a narrow code page; those without a name of their own go by "CP<n>".
std::string IconvName(unsigned codePage) {
  if (codePage == 20127) return "ASCII";
  if ((codePage >= 28591 && codePage <= 28599) || codePage == 28603 || codePage == 28605)
    return "ISO-8859-" + std::to_string(codePage - 28590);
  if (codePage == 20866) return "KOI8-R";
  if (codePage == 21866) return "KOI8-U";
  if (codePage == 20932 || codePage == 51932) return "EUC-JP";
  if (codePage == 51949) return "EUC-KR";
  if (codePage == 54936) return "GB18030";
  return "CP" + std::to_string(codePage);
}

// An iconv descriptor for one conversion, closed when it goes.
class Converter {
 public:
  Converter(const std::string& to, const std::string& from) : m_cd(iconv_open(to.c_str(), from.c_str())) {}
  ~Converter() {
    if (Valid()) iconv_close(m_cd);
  }
  Converter(const Converter&) = delete;
  Converter& operator=(const Converter&) = delete;
  bool Valid() const { return m_cd != reinterpret_cast<iconv_t>(-1); }
  iconv_t Get() const { return m_cd; }

 private:
  iconv_t m_cd;
};

// The narrow form of text in the page iconv calls page; false when a character has none.
bool ToNarrowIconv(const std::string& page, const std::wstring& text, std::string& out) {
  Converter cd(page, "WCHAR_T");
  if (!cd.Valid()) return false;
  std::vector<char> buf(text.size() * 4 + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(text.data()));
  size_t inLeft = text.size() * sizeof(wchar_t);
  size_t used = 0;
  for (bool flushing = false;;) {
    char* outPtr = buf.data() + used;
    size_t outLeft = buf.size() - used;
    const size_t r = flushing ? iconv(cd.Get(), nullptr, nullptr, &outPtr, &outLeft)
                              : iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
    used = static_cast<size_t>(outPtr - buf.data());
    if (r == static_cast<size_t>(-1)) {
      if (errno != E2BIG) return false;  // a character the page lacks, or no valid character at all
      buf.resize(buf.size() * 2);
      continue;
    }
    if (flushing) break;
    flushing = true;  // a stateful page ends in its initial shift state
  }
  out.assign(buf.data(), used);
  return true;
}

// Text from bytes[0, len) in the page iconv calls page: each byte that starts no valid character gives
// U+FFFD and the conversion goes on after it. False when iconv does not know the page.
bool FromNarrowIconv(const std::string& page, const unsigned char* bytes, size_t len, std::wstring& out) {
  Converter cd("WCHAR_T", page);
  if (!cd.Valid()) return false;
  std::vector<wchar_t> buf(len + 16);
  char* in = const_cast<char*>(reinterpret_cast<const char*>(bytes));
  size_t inLeft = len;
  while (inLeft > 0) {
    char* outPtr = reinterpret_cast<char*>(buf.data());
    size_t outLeft = buf.size() * sizeof(wchar_t);
    const size_t r = iconv(cd.Get(), &in, &inLeft, &outPtr, &outLeft);
    out.append(buf.data(), static_cast<size_t>(reinterpret_cast<wchar_t*>(outPtr) - buf.data()));
    if (r != static_cast<size_t>(-1) || errno == E2BIG) continue;
    // A byte that starts no valid character here (EILSEQ), or a character cut off at the end (EINVAL).
    out += static_cast<wchar_t>(kReplacement);
    ++in;
    --inLeft;
    iconv(cd.Get(), nullptr, nullptr, nullptr, nullptr);
  }
  return true;
}

}  // namespace

WStr WStr::Format(const wchar_t* fmt, ...) {
  if (fmt == nullptr) return WStr();
  std::vector<wchar_t> buf;
  size_t size = 256;
  for (;;) {
    try {
      buf.resize(size);
    } catch (const std::bad_alloc&) {
      return WStr();
    }
    va_list args;
    va_start(args, fmt);
    const int n = std::vswprintf(buf.data(), buf.size(), fmt, args);
    va_end(args);
    if (n >= 0 && static_cast<size_t>(n) < buf.size()) return WStr(buf.data(), static_cast<size_t>(n));
    // vswprintf answers -1 both for a short buffer and for a bad format or argument (a narrow %s
    // the locale cannot convert); the cap ends the second case with an empty result.
    if (size >= kMaxFormatChars) return WStr();
    size *= 4;
  }
}

namespace {

// The UTF-16 code units of wc into units (a character that is no scalar value becomes U+FFFD); how many.
int Utf16Units(wchar_t wc, char16_t (&units)[2]) {
  const char32_t c = static_cast<char32_t>(wc);
  if (!IsScalarValue(c)) {
    units[0] = static_cast<char16_t>(kReplacement);
    return 1;
  }
  if (c < 0x10000) {
    units[0] = static_cast<char16_t>(c);
    return 1;
  }
  const char32_t v = c - 0x10000;
  units[0] = static_cast<char16_t>(0xD800 + (v >> 10));
  units[1] = static_cast<char16_t>(0xDC00 + (v & 0x3FF));
  return 2;
}

}  // namespace

std::u16string WStr::ToUtf16() const {
  std::u16string out;
  out.reserve(m_text.size());
  char16_t units[2];
  for (const wchar_t wc : m_text) out.append(units, static_cast<size_t>(Utf16Units(wc, units)));
  return out;
}

size_t WStr::ToUtf16(char16_t* out, size_t limit) const {
  size_t n = 0;
  char16_t units[2];
  for (const wchar_t wc : m_text) {
    const size_t count = static_cast<size_t>(Utf16Units(wc, units));
    if (limit - n < count) break;
    out[n++] = units[0];
    if (count == 2) out[n++] = units[1];
  }
  return n;
}

WStr WStr::FromUtf16(const char16_t* s, size_t n) {
  if (s == nullptr) return WStr();
  size_t end = 0;
  bool surrogates = false;
  for (; end < n && s[end] != 0; ++end) surrogates |= s[end] >= 0xD800 && s[end] <= 0xDFFF;
  // Most text has no pairs: a character per unit, copied once into storage of the right size.
  if (!surrogates) return WStr(std::wstring(s, s + end));
  std::wstring out;
  out.resize(end);  // a character per unit at most; pairs shrink it below
  size_t w = 0;
  for (size_t i = 0; i < end; ++i) {
    const char16_t u = s[i];
    if (u >= 0xD800 && u <= 0xDBFF && i + 1 < end && s[i + 1] >= 0xDC00 && s[i + 1] <= 0xDFFF) {
      out[w++] =
          static_cast<wchar_t>(0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) + (s[i + 1] - 0xDC00));
      ++i;
    } else if (u >= 0xD800 && u <= 0xDFFF) {
      out[w++] = static_cast<wchar_t>(kReplacement);
    } else {
      out[w++] = static_cast<wchar_t>(u);
    }
  }
  out.resize(w);
  return WStr(std::move(out));
}

bool WStr::ToNarrow(unsigned codePage, std::string& out) const {
  out.clear();
  std::string text;
  if (codePage == kCodePageUtf8) {
    for (const wchar_t wc : m_text) {
      const char32_t c = static_cast<char32_t>(wc);
      if (!IsScalarValue(c)) return false;
      AppendUtf8(c, text);
    }
  } else if (codePage == kCodePage1252) {
    for (const wchar_t wc : m_text) {
      unsigned char b;
      if (!To1252(static_cast<char32_t>(wc), b)) return false;
      text += static_cast<char>(b);
    }
  } else if (!ToNarrowIconv(IconvName(codePage), m_text, text)) {
    return false;
  }
  out.swap(text);
  return true;
}

bool WStr::CanConvertCodePage(unsigned codePage) {
  if (codePage == kCodePageUtf8 || codePage == kCodePage1252) return true;
  const std::string page = IconvName(codePage);
  return Converter(page, "WCHAR_T").Valid() && Converter("WCHAR_T", page).Valid();
}

WStr WStr::FromNarrow(unsigned codePage, const char* s, size_t maxBytes) {
  if (s == nullptr) return WStr();
  const unsigned char* bytes = reinterpret_cast<const unsigned char*>(s);
  size_t len = 0;
  while (len < maxBytes && bytes[len] != 0) ++len;
  std::wstring out;
  if (codePage == kCodePageUtf8) {
    for (size_t i = 0; i < len;) {
      size_t used = 1;
      out += static_cast<wchar_t>(DecodeUtf8(bytes + i, len - i, used));
      i += used;
    }
  } else if (codePage == kCodePage1252) {
    for (size_t i = 0; i < len; ++i) out += static_cast<wchar_t>(From1252(bytes[i]));
  } else if (!FromNarrowIconv(IconvName(codePage), bytes, len, out)) {
    // A page nobody here can convert: the ASCII text, which nearly every page shares, still reads.
    out.clear();
    for (size_t i = 0; i < len; ++i) out += static_cast<wchar_t>(bytes[i] < 0x80 ? bytes[i] : kReplacement);
  }
  return WStr(std::move(out));
}
