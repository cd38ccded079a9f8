// WStr: UTF-16 and narrow code-page conversions (surrogates, unrepresentable characters, bounds of
// narrow input) and formatting with this platform's wide conversions.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "host/WStr.h"

namespace {

// A row pairs a text with its UTF-16 units. The tests need a 32-bit wchar_t, where a character
// above U+FFFF is one element of text but two units of utf16.
struct Utf16Case {
  std::wstring text;
  std::u16string utf16;
};

TEST(WStr, Utf16RoundTripsBmpAndSupplementaryCharacters) {
  // The rows sit on the edges: U+FFFF is the last character held in one unit, U+10000 the first
  // that needs a pair, and U+10FFFF the last of all. For U+1F600, subtracting 0x10000 leaves
  // 0xF600, whose upper bits 0x3D and lower ten bits 0x200 give 0xD83D and 0xDE00.
  const Utf16Case cases[] = {
      {L"", u""},
      {L"Surface01", u"Surface01"},
      {L"\u00e9\u20ac", {0x00E9, 0x20AC}},
      {L"\uffff", {0xFFFF}},
      {L"\U00010000", {0xD800, 0xDC00}},
      {L"a\U0001F600b", {u'a', 0xD83D, 0xDE00, u'b'}},
      {L"\U0010FFFF", {0xDBFF, 0xDFFF}},
  };
  for (const Utf16Case& c : cases) {
    const WStr s(c.text);
    EXPECT_EQ(s.ToUtf16(), c.utf16);
    // The length counts units, not characters, so a surrogate pair adds two to it.
    const WStr back = WStr::FromUtf16(c.utf16.data(), c.utf16.size());
    EXPECT_EQ(back.str(), c.text);
  }
}

struct Utf16DecodeCase {
  std::u16string in;
  std::wstring expected;
};

TEST(WStr, FromUtf16ReplacesUnpairedSurrogatesAndStopsAtZero) {
  // Each unpaired surrogate becomes one U+FFFD and decoding resumes at the very next unit. So in
  // D83D D83D DE00 the first unit is replaced while the second still pairs with DE00. What follows
  // a zero is not decoded, not even to report a lone surrogate.
  const Utf16DecodeCase cases[] = {
      {{0xD800, u'a'}, L"\ufffda"},
      {{0xDC00}, L"\ufffd"},
      {{u'a', 0xD83D}, L"a\ufffd"},
      {{0xDE00, 0xD83D}, L"\ufffd\ufffd"},
      {{0xD83D, 0xD83D, 0xDE00}, L"\ufffd\U0001F600"},
      {{u'a', 0, u'b'}, L"a"},
      {{u'a', 0, 0xD800}, L"a"},
      {u"A name longer than a short string holds", L"A name longer than a short string holds"},
  };
  for (const Utf16DecodeCase& c : cases) {
    EXPECT_EQ(WStr::FromUtf16(c.in.data(), c.in.size()).str(), c.expected);
  }
  // A null pointer gives an empty text even with a nonzero count.
  EXPECT_TRUE(WStr::FromUtf16(nullptr, 4).Empty());
}

TEST(WStr, ToUtf16ReplacesValuesThatAreNotCharacters) {
  std::wstring text = L"x";
  // Both values are appended by cast because a universal character name in a literal may not spell
  // them: one is a surrogate, the other is one past U+10FFFF.
  text += static_cast<wchar_t>(0xD800);
  text += static_cast<wchar_t>(0x110000);
  EXPECT_EQ(WStr(text).ToUtf16(), (std::u16string{u'x', 0xFFFD, 0xFFFD}));
}

// The limit counts UTF-16 units, so a character above U+FFFF uses up two of it.
struct BoundedUtf16Case {
  std::wstring text;
  size_t limit;
  std::u16string expected;
};

TEST(WStr, BoundedUtf16StopsBeforeWhatDoesNotFitAndNeverSplitsAPair) {
  std::wstring odd = L"x";
  odd += static_cast<wchar_t>(0xDC00);  // no character: one unit, U+FFFD
  const BoundedUtf16Case cases[] = {
      {L"abc", 8, u"abc"}, {L"abc", 2, u"ab"},       {L"abc", 0, u""}, {L"a😀b", 3, {u'a', 0xD83D, 0xDE00}},
      {L"a😀b", 2, u"a"},  // the pair does not fit whole
      {L"😀", 1, u""},      {odd, 2, {u'x', 0xFFFD}},
  };
  for (const BoundedUtf16Case& c : cases) {
    // The buffer holds eight units, the largest limit in the table; a row with a higher limit
    // needs a larger buffer. The result is compared by the returned count, not by a terminating
    // zero.
    char16_t out[8] = {};
    const size_t n = WStr(c.text).ToUtf16(out, c.limit);
    EXPECT_EQ(std::u16string(out, n), c.expected) << c.limit;
    // The bounded form is a prefix of the whole one.
    EXPECT_EQ(WStr(c.text).ToUtf16().compare(0, n, out, n), 0);
  }
}

// Rows with ok false expect empty bytes, so a failed conversion may not leave partial output.
struct NarrowCase {
  unsigned codePage;
  std::wstring text;
  bool ok;
  std::string bytes;
};

TEST(WStr, ToNarrowEncodesOrReportsFailure) {
  std::wstring loneSurrogate = L"a";
  loneSurrogate += static_cast<wchar_t>(0xDFFF);
  // In page 1252 the byte 0x80 is the euro sign, so U+20AC encodes to it while U+0080 has no byte
  // and fails. U+0081 and U+008D pass through as the bytes of the same value.
  const NarrowCase cases[] = {
      {65001, L"Curve", true, "Curve"},
      {65001, L"\u00e9", true, "\xC3\xA9"},
      {65001, L"\u20ac", true, "\xE2\x82\xAC"},
      {65001, L"\U0001F600", true, "\xF0\x9F\x98\x80"},
      {65001, loneSurrogate, false, ""},
      {1252, L"\u00e9\u20ac\u0178\u00ff", true, "\xE9\x80\x9F\xFF"},
      {1252, L"\u0081\u008d", true, "\x81\x8D"},
      {1252, L"\u4e2d", false, ""},
      {1252, L"\u0080", false, ""},
      {1252, L"\U0001F600", false, ""},
      // Other pages through iconv: Shift-JIS (932) and the DOS page 437; 0 names no page at all.
      {932, L"A\u30ab\u30fc\u30d6", true, "A\x83\x4A\x81\x5B\x83\x75"},
      {932, L"\u00e9", false, ""},
      {437, L"\u00e9", true, "\x82"},
      {0, L"plain", false, ""},
  };
  for (const NarrowCase& c : cases) {
    // Starting from a non-empty string shows that the output is replaced on success and cleared on
    // failure.
    std::string out = "stale";
    EXPECT_EQ(WStr(c.text).ToNarrow(c.codePage, out), c.ok) << c.codePage;
    EXPECT_EQ(out, c.bytes);
  }
}

TEST(WStr, Every1252ByteReadsAndWritesBack) {
  // Zero is left out because it ends the text instead of reading as a character.
  for (int b = 1; b < 256; ++b) {
    const char in[2] = {static_cast<char>(b), 0};
    // The two bytes include the terminating zero, and the length of 1 shows that it is not
    // counted.
    const WStr s = WStr::FromNarrow(1252, in, 2);
    ASSERT_EQ(s.Length(), 1);
    std::string out;
    ASSERT_TRUE(s.ToNarrow(1252, out)) << b;
    EXPECT_EQ(out, std::string(1, static_cast<char>(b)));
  }
  // The round trip alone would also pass if bytes mapped straight to equal code points; this pins
  // one byte that must not.
  EXPECT_EQ(WStr::FromNarrow(1252, "\x80", 1).str(), L"\u20ac");
}

struct FromNarrowCase {
  std::string bytes;
  size_t maxBytes;
  std::wstring expected;
};

TEST(WStr, FromNarrowUtf8StopsAtZeroOrMaxBytesAndReplacesBadSequences) {
  // Where a sequence can never become valid, each of its bytes is replaced: C0 80 (overlong) gives
  // two marks, ED A0 80 (a surrogate) three, F4 90 80 80 (above U+10FFFF) four. A valid start cut
  // short, such as E2 82 before "a", gives a single mark and keeps the "a".
  const FromNarrowCase cases[] = {
      {std::string("ab\0cd", 5), 5, L"ab"},
      {"abcd", 2, L"ab"},
      {"abcd", 0, L""},
      {"\xC3\xA9", 1, L"\ufffd"},
      {"\xC3\xA9x", 3, L"\u00e9x"},
      {"\xF0\x9F\x98\x80", 4, L"\U0001F600"},
      {"\xC0\x80", 2, L"\ufffd\ufffd"},
      {"\xED\xA0\x80", 3, L"\ufffd\ufffd\ufffd"},
      {"\xF4\x90\x80\x80", 4, L"\ufffd\ufffd\ufffd\ufffd"},
      {"\xE2\x82"
       "a",
       3, L"\ufffda"},
      {"\xFF", 1, L"\ufffd"},
  };
  for (const FromNarrowCase& c : cases) {
    EXPECT_EQ(WStr::FromNarrow(65001, c.bytes.data(), c.maxBytes).str(), c.expected) << c.bytes;
  }
  EXPECT_TRUE(WStr::FromNarrow(65001, nullptr, 10).Empty());
}

TEST(WStr, OtherCodePagesConvertThroughIconvAndUnknownOnesKeepAscii) {
  EXPECT_TRUE(WStr::CanConvertCodePage(65001));
  EXPECT_TRUE(WStr::CanConvertCodePage(1252));
  EXPECT_TRUE(WStr::CanConvertCodePage(932));
  EXPECT_FALSE(WStr::CanConvertCodePage(0));
  EXPECT_FALSE(WStr::CanConvertCodePage(99999));
  const FromNarrowCase cases932[] = {
      {"A\x83\x4A\x81\x5B\x83\x75", 7, L"A\u30ab\u30fc\u30d6"},
      {"A\x83", 2, L"A\ufffd"},                // a double-byte character cut off
      {"\x83\x4A\x00\x83\x4A", 5, L"\u30ab"},  // stops at the zero
  };
  for (const FromNarrowCase& c : cases932)
    EXPECT_EQ(WStr::FromNarrow(932, c.bytes.data(), c.maxBytes).str(), c.expected) << c.bytes;
  // A page nothing here converts: ASCII bytes still read, every other byte is replaced.
  EXPECT_EQ(WStr::FromNarrow(0, "Curve\x83\x4A", 7).str(), L"Curve\ufffdJ");
}

TEST(WStr, FormatTakesWideStringsAndPointerSizedIntegers) {
  int object = 0;
  const intptr_t address = reinterpret_cast<intptr_t>(&object);
  // The cast matches %lld, since intptr_t may be another integer type of the same size. Wide
  // arguments need %ls, because plain %s takes a narrow string here.
  const WStr name = WStr::Format(L"%ls%lld", L"Surface", static_cast<long long>(address));
  EXPECT_EQ(name.str(), L"Surface" + std::to_wstring(static_cast<long long>(address)));
  EXPECT_EQ(WStr::Format(L"%lld", static_cast<long long>(intptr_t(-5))).str(), L"-5");
  EXPECT_EQ(WStr::Format(L"%ls%ls", L"SurfView", L"TessPreset2").str(), L"SurfViewTessPreset2");
  EXPECT_EQ(WStr::Format(L"%ls", L"\U0001F600\u00e9").str(), L"\U0001F600\u00e9");
}

TEST(WStr, FormatGrowsPastItsFirstBuffer) {
  // With the two brackets the result has 5002 characters.
  const std::wstring longText(5000, L'q');
  const WStr s = WStr::Format(L"<%ls>", longText.c_str());
  EXPECT_EQ(s.str(), L"<" + longText + L">");
  EXPECT_TRUE(WStr::Format(nullptr).Empty());
}

TEST(WStr, FormatGivesEmptyTextWhenAnArgumentCannotBeConverted) {
  // In the C locale a narrow %s argument must be ASCII.
  EXPECT_TRUE(WStr::Format(L"name %s", "\xff").Empty());
  // The same conversion works for ASCII, so the empty result above comes from the byte 0xFF and
  // not from %s itself.
  EXPECT_EQ(WStr::Format(L"%s", "ascii").str(), L"ascii");
}

}  // namespace
