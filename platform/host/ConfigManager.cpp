// The configuration store: the INI text and its lines, the sections parsed from it, puts that rewrite
// one line, and the process's store with its backing file. Numbers are written and parsed with the
// locale-independent charconv functions, so a file reads the same under any locale, and floats
// round-trip exactly.
#include "host/ConfigManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <type_traits>
#include <vector>

#include "host/AtomicFile.h"
#include "host/WStr.h"

namespace {

// A configuration file larger than this is refused rather than read into memory.
constexpr long kMaxFileBytes = 16L * 1024 * 1024;

wchar_t AsciiLower(wchar_t c) { return (c >= L'A' && c <= L'Z') ? static_cast<wchar_t>(c - L'A' + L'a') : c; }

bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t' || c == L'\r' || c == L'\n'; }

std::wstring Trim(const std::wstring& s) {
  size_t b = 0, e = s.size();
  while (b < e && IsBlank(s[b])) ++b;
  while (e > b && IsBlank(s[e - 1])) --e;
  return s.substr(b, e - b);
}

// True when c has a UTF-8 form (a Unicode scalar value).
bool IsScalarValue(wchar_t c) {
  const auto v = static_cast<uint32_t>(c);
  return v <= 0x10FFFF && (v < 0xD800 || v > 0xDFFF);
}

// True when name survives a write and a read of the INI text unchanged. A name without a UTF-8 form
// would make every later write of the file fail, so it is refused too.
bool IsStorableName(const std::wstring& name, bool isKey) {
  if (name.empty() && isKey) return false;
  if (!name.empty() && (IsBlank(name.front()) || IsBlank(name.back()))) return false;
  for (const wchar_t c : name) {
    if (c == L'\n' || c == L'\r' || c == 0 || !IsScalarValue(c)) return false;
    if (isKey && c == L'=') return false;
    if (!isKey && c == L']') return false;
  }
  if (isKey && (name[0] == L';' || name[0] == L'#' || name[0] == L'[')) return false;
  return true;
}

// The ASCII text of s, or false when s holds anything else.
bool ToAscii(const std::wstring& s, std::string& out) {
  out.clear();
  for (const wchar_t c : s) {
    if (c <= 0 || c > 0x7F) return false;
    out += static_cast<char>(c);
  }
  return true;
}

template <class T>
bool ParseNumber(const std::wstring& text, T& value) {
  std::string ascii;
  if (!ToAscii(Trim(text), ascii) || ascii.empty()) return false;
  const char* first = ascii.data();
  const char* last = ascii.data() + ascii.size();
  if (*first == '+') ++first;
  T parsed{};
  const std::from_chars_result r = std::from_chars(first, last, parsed);
  if (r.ec != std::errc() || r.ptr != last) return false;
  // "nan" and "inf" parse, but no setting means them.
  if constexpr (std::is_floating_point_v<T>) {
    if (!std::isfinite(parsed)) return false;
  }
  value = parsed;
  return true;
}

template <class T>
std::wstring NumberText(T value) {
  char buf[64];
  const std::to_chars_result r = std::to_chars(buf, buf + sizeof buf, value);
  return std::wstring(buf, r.ptr);
}

// Creates every missing directory of the folder that holds path.
void EnsureParentDirectory(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  if (slash == std::string::npos || slash == 0) return;
  const std::string dir = path.substr(0, slash);
  for (size_t pos = 1; pos <= dir.size(); ++pos) {
    if (pos == dir.size() || dir[pos] == '/') {
      const std::string part = dir.substr(0, pos);
      if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return;
    }
  }
}

bool FileExists(const std::string& path) {
  struct stat st;
  return ::stat(path.c_str(), &st) == 0;
}

// The whole file at path into bytes; false when it cannot be read or is larger than kMaxFileBytes.
bool ReadWholeFile(const std::string& path, std::string& bytes) {
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  bool ok = true;
  try {
    char buf[4096];
    size_t n;
    while ((n = std::fread(buf, 1, sizeof buf, f)) > 0) {
      if (bytes.size() + n > static_cast<size_t>(kMaxFileBytes)) {
        ok = false;
        break;
      }
      bytes.append(buf, n);
    }
    if (std::ferror(f)) ok = false;
  } catch (const std::bad_alloc&) {
    ok = false;
  }
  std::fclose(f);
  return ok;
}

// The UTF-8 form of text (names and values are checked to have one before they get here).
std::string Utf8(const std::wstring& text) {
  std::string out;
  WStr(text).ToNarrow(65001, out);
  return out;
}

std::wstring Decoded(const std::string& text, size_t begin, size_t end) {
  return WStr::FromNarrow(65001, text.data() + begin, end - begin).str();
}

}  // namespace

bool ConfigManager::NoCase::operator()(const std::wstring& a, const std::wstring& b) const {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const wchar_t ca = AsciiLower(a[i]), cb = AsciiLower(b[i]);
    if (ca != cb) return ca < cb;
  }
  return a.size() < b.size();
}

bool ConfigManager::sectionExists(const wchar_t* section, int cfgType) {
  m_lastCfgType = cfgType;
  if (section == nullptr) return false;
  return m_sections.count(section) != 0;
}

void ConfigManager::setSection(const wchar_t* section) { m_current = section ? section : L""; }

const std::wstring* ConfigManager::Find(const wchar_t* key) const {
  if (key == nullptr) return nullptr;
  const auto sec = m_sections.find(m_current);
  if (sec == m_sections.end()) return nullptr;
  const auto it = sec->second.find(key);
  return it == sec->second.end() ? nullptr : &it->second;
}

bool ConfigManager::getInt(const wchar_t* key, int* value, int cfgType) {
  m_lastCfgType = cfgType;
  const std::wstring* text = Find(key);
  if (text == nullptr || value == nullptr) return false;
  return ParseNumber(*text, *value);
}

bool ConfigManager::getFloat(const wchar_t* key, float* value, int cfgType) {
  m_lastCfgType = cfgType;
  const std::wstring* text = Find(key);
  if (text == nullptr || value == nullptr) return false;
  return ParseNumber(*text, *value);
}

bool ConfigManager::putInt(const wchar_t* key, int value, int cfgType) {
  return Put(key, NumberText(value), cfgType);
}

bool ConfigManager::putFloat(const wchar_t* key, float value, int cfgType) {
  if (!std::isfinite(value)) {
    m_lastCfgType = cfgType;
    return false;
  }
  return Put(key, NumberText(value), cfgType);
}

bool ConfigManager::Put(const wchar_t* key, const std::wstring& text, int cfgType) {
  m_lastCfgType = cfgType;
  if (key == nullptr || !IsStorableName(key, true) || !IsStorableName(m_current, false)) return false;
  try {
    std::string next = WithKey(m_text, m_current, key, text);
    if (next == m_text && !m_dirty && (m_backingFile.empty() || FileExists(m_backingFile))) return true;
    std::map<std::wstring, Section, NoCase> sections = Parse(next);
    m_text.swap(next);
    m_sections.swap(sections);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (m_backingFile.empty()) return true;
  // A file that could not be read is the user's to mend; writing it would lose what it holds.
  if (m_unreadable) {
    m_dirty = true;
    return false;
  }
  EnsureParentDirectory(m_backingFile);
  m_dirty = !WriteFile(m_backingFile);
  return !m_dirty;
}

void ConfigManager::Clear() {
  m_text.clear();
  m_sections.clear();
}

bool ConfigManager::ReadFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  try {
    std::map<std::wstring, Section, NoCase> sections = Parse(bytes);
    m_text.swap(bytes);
    m_sections.swap(sections);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

std::vector<ConfigManager::Line> ConfigManager::SplitLines(const std::string& text) {
  std::vector<Line> lines;
  size_t pos = text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0;  // UTF-8 byte-order mark
  while (pos < text.size()) {
    Line line;
    line.begin = pos;
    line.end = text.find('\n', pos);
    if (line.end == std::string::npos) line.end = text.size();
    pos = line.end + 1;
    const std::wstring trimmed = Trim(Decoded(text, line.begin, line.end));
    if (trimmed.empty() || trimmed[0] == L';' || trimmed[0] == L'#') {
      // a comment or a blank line
    } else if (trimmed[0] == L'[') {
      const size_t close = trimmed.find(L']');
      if (close != std::wstring::npos) {
        line.kind = Line::Header;
        line.name = Trim(trimmed.substr(1, close - 1));
      }
    } else {
      // '=' is one byte in UTF-8 and never part of another character, so the first one in the bytes
      // is the first one of the text.
      const size_t eq = text.find('=', line.begin);
      if (eq < line.end) {
        line.name = Trim(Decoded(text, line.begin, eq));
        if (!line.name.empty()) {
          line.kind = Line::Key;
          line.valueBegin = eq + 1;
          line.value = Trim(Decoded(text, eq + 1, line.end));
        }
      }
    }
    lines.push_back(std::move(line));
  }
  return lines;
}

std::map<std::wstring, ConfigManager::Section, ConfigManager::NoCase> ConfigManager::Parse(
    const std::string& text) {
  std::map<std::wstring, Section, NoCase> sections;
  std::wstring current;
  for (const Line& line : SplitLines(text)) {
    if (line.kind == Line::Header) {
      current = line.name;
      sections[current];
    } else if (line.kind == Line::Key) {
      sections[current][line.name] = line.value;
    }
  }
  return sections;
}

std::string ConfigManager::WithKey(const std::string& text, const std::wstring& section,
                                   const std::wstring& key, const std::wstring& value) {
  const NoCase less;
  auto same = [&less](const std::wstring& a, const std::wstring& b) { return !less(a, b) && !less(b, a); };
  const std::vector<Line> lines = SplitLines(text);
  // The line that holds the key now (the last one counts), else the line the key goes after: the last
  // key line of the section's last block, or its header. The nameless section starts the file.
  const Line* keyLine = nullptr;
  const Line* after = nullptr;
  bool inSection = section.empty();
  bool sectionSeen = section.empty();
  for (const Line& line : lines) {
    if (line.kind == Line::Header) {
      inSection = same(line.name, section);
      if (inSection) {
        sectionSeen = true;
        after = &line;
      }
    } else if (line.kind == Line::Key && inSection) {
      after = &line;
      if (same(line.name, key)) keyLine = &line;
    }
  }
  const std::string valueText = Utf8(value);
  if (keyLine) {
    // The name, the '=' and the blanks after it stay as written; so does a carriage return.
    size_t valueStart = keyLine->valueBegin;
    while (valueStart < keyLine->end && (text[valueStart] == ' ' || text[valueStart] == '\t')) ++valueStart;
    const bool cr = keyLine->end > keyLine->begin && text[keyLine->end - 1] == '\r';
    std::string out = text.substr(0, valueStart) + valueText;
    if (cr) out += '\r';
    out.append(text, keyLine->end, std::string::npos);
    return out;
  }
  // New lines end the way the file's lines do.
  const std::string eol =
      !lines.empty() && lines.front().end > lines.front().begin && text[lines.front().end - 1] == '\r'
          ? "\r\n"
          : "\n";
  const std::string keyText = Utf8(key) + '=' + valueText + eol;
  if (sectionSeen) {
    size_t at = after ? after->end : (text.compare(0, 3, "\xEF\xBB\xBF") == 0 ? 3 : 0);
    std::string out = text.substr(0, at);
    if (after) {
      // Behind the line (and its '\n', which the last line of a file may lack).
      if (at < text.size()) {
        ++at;
        out += '\n';
      } else {
        out += eol;
      }
    }
    return out + keyText + text.substr(std::min(at, text.size()));
  }
  std::string out = text;
  if (!out.empty() && out.back() != '\n') out += eol;
  if (!out.empty()) out += eol;
  return out + '[' + Utf8(section) + ']' + eol + keyText;
}

bool ConfigManager::WriteFile(const std::string& path) const {
  if (path.empty()) return false;
  return ReplaceFileAtomically(path, m_text.data(), m_text.size(), 0600, nullptr);
}

bool ConfigManager::SetBackingFile(const std::string& path) {
  m_backingFile.clear();
  m_dirty = false;
  m_unreadable = false;
  Clear();
  if (path.empty()) return true;
  m_backingFile = path;
  if (!FileExists(path)) return true;
  m_unreadable = !ReadFile(path);
  return !m_unreadable;
}

std::string DefaultConfigFilePath() {
  const char* explicitFile = std::getenv("KX_CONFIG_FILE");
  if (explicitFile != nullptr && *explicitFile != 0) return explicitFile;
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  if (xdg != nullptr && *xdg == '/') return std::string(xdg) + "/kxnurbs/kxnurbs.ini";
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != 0) return std::string(home) + "/.config/kxnurbs/kxnurbs.ini";
  return std::string();
}

ConfigManager& getCfgMgr() {
  // Never destroyed, so exit handlers of any module can still use it; the static fallback only
  // serves when that one allocation failed.
  static ConfigManager* const manager = [] {
    ConfigManager* m = new (std::nothrow) ConfigManager();
    if (m != nullptr) m->SetBackingFile(DefaultConfigFilePath());
    return m;
  }();
  static ConfigManager fallback;
  return manager != nullptr ? *manager : fallback;
}
