// The configuration store: the in-memory sections, their INI text form, and the process's store
// with its backing file. Numbers are written and parsed with the locale-independent charconv
// functions, so a file reads the same under any locale, and floats round-trip exactly.
#include "host/ConfigManager.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>
#include <system_error>
#include <vector>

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

// Writes text to a temporary file beside path, syncs it and renames it over path. False on any
// failure, with the temporary file removed and path untouched.
bool WriteFileAtomically(const std::string& path, const std::string& text) {
  const std::string temp = path + ".tmp" + std::to_string(static_cast<long>(::getpid()));
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
  if (fd < 0) return false;
  bool ok = true;
  size_t done = 0;
  while (ok && done < text.size()) {
    const ssize_t n = ::write(fd, text.data() + done, text.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0)
      ok = false;
    else
      done += static_cast<size_t>(n);
  }
  if (ok && ::fsync(fd) != 0) ok = false;
  if (::close(fd) != 0) ok = false;
  if (ok && std::rename(temp.c_str(), path.c_str()) != 0) ok = false;
  if (!ok) std::remove(temp.c_str());
  return ok;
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
  return Put(key, NumberText(value), cfgType);
}

bool ConfigManager::Put(const wchar_t* key, const std::wstring& text, int cfgType) {
  m_lastCfgType = cfgType;
  if (key == nullptr || !IsStorableName(key, true) || !IsStorableName(m_current, false)) return false;
  try {
    std::wstring& slot = m_sections[m_current][key];
    if (slot == text && !m_backingFile.empty() && FileExists(m_backingFile)) return true;
    slot = text;
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (m_backingFile.empty()) return true;
  EnsureParentDirectory(m_backingFile);
  return WriteFile(m_backingFile);
}

void ConfigManager::Clear() { m_sections.clear(); }

bool ConfigManager::ReadFile(const std::string& path) {
  std::string bytes;
  if (!ReadWholeFile(path, bytes)) return false;
  try {
    std::map<std::wstring, Section, NoCase> sections;
    ParseIni(bytes, sections);
    m_sections.swap(sections);
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

void ConfigManager::ParseIni(const std::string& bytes, std::map<std::wstring, Section, NoCase>& sections) {
  std::wstring current;
  size_t pos = 0;
  if (bytes.compare(0, 3, "\xEF\xBB\xBF") == 0) pos = 3;  // UTF-8 byte-order mark
  while (pos < bytes.size()) {
    size_t end = bytes.find('\n', pos);
    if (end == std::string::npos) end = bytes.size();
    const std::wstring line = Trim(WStr::FromNarrow(65001, bytes.data() + pos, end - pos).str());
    pos = end + 1;
    if (line.empty() || line[0] == L';' || line[0] == L'#') continue;
    if (line[0] == L'[') {
      const size_t close = line.find(L']');
      if (close == std::wstring::npos) continue;  // not a header; ignored
      current = Trim(line.substr(1, close - 1));
      sections[current];
      continue;
    }
    const size_t eq = line.find(L'=');
    if (eq == std::wstring::npos) continue;
    const std::wstring key = Trim(line.substr(0, eq));
    if (key.empty()) continue;
    sections[current][key] = Trim(line.substr(eq + 1));
  }
}

bool ConfigManager::WriteFile(const std::string& path) const {
  if (path.empty()) return false;
  std::string text;
  return IniText(text) && WriteFileAtomically(path, text);
}

bool ConfigManager::IniText(std::string& text) const {
  text.clear();
  try {
    for (const auto& sec : m_sections) {
      std::string name;
      if (!WStr(sec.first).ToNarrow(65001, name)) return false;
      if (!text.empty()) text += '\n';
      text += '[' + name + "]\n";
      for (const auto& kv : sec.second) {
        std::string key, value;
        if (!WStr(kv.first).ToNarrow(65001, key) || !WStr(kv.second).ToNarrow(65001, value)) return false;
        text += key + '=' + value + '\n';
      }
    }
  } catch (const std::bad_alloc&) {
    return false;
  }
  return true;
}

bool ConfigManager::SetBackingFile(const std::string& path) {
  m_backingFile.clear();
  Clear();
  if (path.empty()) return true;
  m_backingFile = path;
  if (!FileExists(path)) return true;
  return ReadFile(path);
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
