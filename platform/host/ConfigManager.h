// ConfigManager: the host's configuration store, sections of typed keys kept in memory and
// optionally backed by an INI file ("[Section]" headers, "Key=Value" lines, ';' or '#' comments,
// UTF-8). Section and key names compare without regard to ASCII case; when a file holds a key twice,
// the last one counts. Configuration types 1 and 2 address the same data; the last type passed is
// kept for inspection.
//
// The store keeps the file's text as it was read. A put rewrites only the line of its key (its name
// and what leads up to the value stay as written), or adds one line to the key's section, or a new
// section at the end: every other line (comments, lines the store does not understand, text that is
// not UTF-8, line ends) stays byte for byte. Files are replaced atomically (host/AtomicFile.h): a
// symbolic link is written through to its target, and the file keeps its permissions.
//
// getCfgMgr() is the process's store, backed by the file named in the environment variable
// KX_CONFIG_FILE, else by kxnurbs/kxnurbs.ini under $XDG_CONFIG_HOME (or ~/.config). It reads the
// file on first use and writes it back after every put that changes something, and after every put
// while an earlier write failed. A backing file that exists but cannot be read (too large, an I/O or
// permission error) is never written: puts then change the store in memory only and answer false.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "host/HostExport.h"

class KX_HOST_API ConfigManager {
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
  // or its text is not a number of that type (for floats: not a finite one).
  bool getInt(const wchar_t* key, int* value, int cfgType);
  bool getFloat(const wchar_t* key, float* value, int cfgType);
  // Writes key of the current section (creating both when needed), then the backing file if any.
  // False when the key is empty or a name the file cannot hold, when a float is not finite (nothing
  // changes then), or when the backing file could not be written or read (the value is then still in
  // memory, and the next put writes the file again).
  bool putInt(const wchar_t* key, int value, int cfgType);
  bool putFloat(const wchar_t* key, float value, int cfgType);

  // The configuration type of the last call that took one (0 before any).
  int lastCfgType() const { return m_lastCfgType; }

  // Forgets every section and line; the current section and the backing file stay.
  void Clear();
  // Replaces the store by the contents of an INI file. False, store untouched, when it cannot be
  // read or is larger than the store accepts.
  bool ReadFile(const std::string& path);
  // Writes the store's text to an INI file, replacing it atomically. False on failure, the previous
  // file untouched.
  bool WriteFile(const std::string& path) const;
  // Binds the store to a backing file: clears it, reads the file when it exists and writes it after
  // every put. An empty path unbinds. False when an existing file cannot be read; the file is then
  // never written (see the file comment).
  bool SetBackingFile(const std::string& path);
  const std::string& BackingFile() const { return m_backingFile; }

 private:
  struct NoCase {
    bool operator()(const std::wstring& a, const std::wstring& b) const;
  };
  using Section = std::map<std::wstring, std::wstring, NoCase>;
  // One line of the text: its bytes [begin, end) without the '\n', what it is, and for a header the
  // section name, for a key line the key, the value and where the value starts.
  struct Line {
    enum Kind { Other, Header, Key };
    size_t begin = 0, end = 0;
    Kind kind = Other;
    std::wstring name;
    std::wstring value;
    size_t valueBegin = 0;
  };

  bool Put(const wchar_t* key, const std::wstring& text, int cfgType);
  const std::wstring* Find(const wchar_t* key) const;
  // The lines of INI text (UTF-8, an optional byte-order mark before the first). May throw
  // std::bad_alloc.
  static std::vector<Line> SplitLines(const std::string& text);
  // The sections of INI text; lines that are neither headers nor key lines are ignored. May throw.
  static std::map<std::wstring, Section, NoCase> Parse(const std::string& text);
  // text with key of section set to value, every other byte kept. May throw.
  static std::string WithKey(const std::string& text, const std::wstring& section, const std::wstring& key,
                             const std::wstring& value);

  std::string m_text;
  std::map<std::wstring, Section, NoCase> m_sections;  // m_text parsed
  std::wstring m_current;
  std::string m_backingFile;
  bool m_dirty = false;       // the backing file lacks what the store holds: a write failed
  bool m_unreadable = false;  // the backing file exists but could not be read: never written
  int m_lastCfgType = 0;
};

// The process's configuration store (see the file comment).
KX_HOST_API ConfigManager& getCfgMgr();

// The backing file getCfgMgr() uses: $KX_CONFIG_FILE, else $XDG_CONFIG_HOME/kxnurbs/kxnurbs.ini,
// else $HOME/.config/kxnurbs/kxnurbs.ini; empty when none of these variables is set.
KX_HOST_API std::string DefaultConfigFilePath();
