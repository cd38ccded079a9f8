// ConfigManager: the host's configuration store, sections of typed keys kept in memory and
// optionally backed by an INI file ("[Section]" headers, "Key=Value" lines, ';' or '#' comments,
// UTF-8). Section and key names compare without regard to ASCII case. Configuration types 1 and 2
// address the same data; the last type passed is kept for inspection.
//
// getCfgMgr() is the process's store, backed by the file named in the environment variable
// KX_CONFIG_FILE, else by kxnurbs/kxnurbs.ini under $XDG_CONFIG_HOME (or ~/.config). It reads the
// file on first use and writes it back after every put.
#pragma once

#include <map>
#include <string>

class ConfigManager {
 public:
  ConfigManager() = default;
  ConfigManager(const ConfigManager&) = delete;
  ConfigManager& operator=(const ConfigManager&) = delete;

  // True when the section exists (it may hold no keys).
  bool sectionExists(const wchar_t* section, int cfgType);
  // Makes section the current one for the getters and putters; it is created by the first put.
  void setSection(const wchar_t* section);
  // The current section ("" before the first setSection).
  const std::wstring& currentSection() const { return m_current; }

  // Reads key of the current section into *value. False, *value untouched, when the key is missing
  // or its text is not a number of that type.
  bool getInt(const wchar_t* key, int* value, int cfgType);
  bool getFloat(const wchar_t* key, float* value, int cfgType);
  // Writes key of the current section (creating both when needed), then the backing file if any.
  // False when the key is empty, or when the backing file could not be written (the value is then
  // still in memory).
  bool putInt(const wchar_t* key, int value, int cfgType);
  bool putFloat(const wchar_t* key, float value, int cfgType);

  // The configuration type of the last call that took one (0 before any).
  int lastCfgType() const { return m_lastCfgType; }

  // Forgets every section; the current section and the backing file stay.
  void Clear();
  // Replaces the store by the contents of an INI file. False, store untouched, when it cannot be
  // read or is larger than the store accepts.
  bool ReadFile(const std::string& path);
  // Writes the store to an INI file through a temporary file renamed over it. False on failure,
  // the previous file untouched.
  bool WriteFile(const std::string& path) const;
  // Binds the store to a backing file: clears it, reads the file when it exists and writes it after
  // every put. An empty path unbinds. False when an existing file cannot be read.
  bool SetBackingFile(const std::string& path);
  const std::string& BackingFile() const { return m_backingFile; }

 private:
  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  using Section = std::map<std::wstring, std::wstring, NoCase>;

  bool Put(const wchar_t* key, const std::wstring& text, int cfgType);
  const std::wstring* Find(const wchar_t* key) const;
  // The sections of INI text (UTF-8, an optional byte-order mark); lines that are neither headers
  // nor key lines are ignored. May throw std::bad_alloc.
  static void ParseIni(const std::string& bytes, std::map<std::wstring, Section, NoCase>& sections);
  // The store as INI text; false when a name or value has no UTF-8 form or memory is short.
  bool IniText(std::string& text) const;

  std::map<std::wstring, Section, NoCase> m_sections;
  std::wstring m_current;
  std::string m_backingFile;
  int m_lastCfgType = 0;
};

// The process's configuration store (see the file comment).
ConfigManager& getCfgMgr();

// The backing file getCfgMgr() uses: $KX_CONFIG_FILE, else $XDG_CONFIG_HOME/kxnurbs/kxnurbs.ini,
// else $HOME/.config/kxnurbs/kxnurbs.ini; empty when none of these variables is set.
std::string DefaultConfigFilePath();
