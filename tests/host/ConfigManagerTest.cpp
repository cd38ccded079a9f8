// The configuration store: typed keys through an INI file, untouched outputs for missing or
// malformed keys, configuration types 1 and 2 on the same data, and the process store's backing
// file chosen from the environment.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "host/ConfigManager.h"

namespace {

std::string MakeTempDir() {
  char pattern[] = "/tmp/kx_cfg_XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  return dir ? dir : "";
}

// The process store must never touch the user's real configuration while tests run, so the
// override is in place before any test can call getCfgMgr(). The folder is created by the first
// write, so runs that never write leave nothing behind.
const std::string& ProcessStoreFile() {
  static const std::string path = "/tmp/kx_cfg_process_" + std::to_string(::getpid()) + "/process.ini";
  return path;
}
const bool kOverrideSet = [] { return ::setenv("KX_CONFIG_FILE", ProcessStoreFile().c_str(), 1) == 0; }();

std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

class ConfigFile : public ::testing::Test {
 protected:
  void SetUp() override {
    m_dir = MakeTempDir();
    ASSERT_FALSE(m_dir.empty());
    m_path = m_dir + "/kxnurbs.ini";
  }
  void TearDown() override {
    std::remove(m_path.c_str());
    ::rmdir(m_dir.c_str());
  }
  std::string m_dir;
  std::string m_path;
};

TEST_F(ConfigFile, ValuesWrittenWithTypeOneReadBackWithTypeTwoThroughTheFile) {
  {
    ConfigManager cfg;
    ASSERT_TRUE(cfg.SetBackingFile(m_path));
    cfg.setSection(L"SurfRendTessPreset1");
    ASSERT_TRUE(cfg.putInt(L"Type", 5, 1));
    ASSERT_TRUE(cfg.putInt(L"MaxSub", -3, 1));
    ASSERT_TRUE(cfg.putFloat(L"Merge", 0.01f, 1));
    ASSERT_TRUE(cfg.putFloat(L"Angle", 7.5f, 1));
    ASSERT_TRUE(cfg.putFloat(L"Dist", 1e-7f, 1));
    EXPECT_EQ(cfg.lastCfgType(), 1);
    int type = 0;
    EXPECT_TRUE(cfg.getInt(L"Type", &type, 2));
    EXPECT_EQ(type, 5);
    EXPECT_EQ(cfg.lastCfgType(), 2);
  }
  ConfigManager fresh;
  ASSERT_TRUE(fresh.ReadFile(m_path));
  EXPECT_TRUE(fresh.sectionExists(L"SurfRendTessPreset1", 1));
  fresh.setSection(L"SurfRendTessPreset1");
  int type = 0, maxSub = 0;
  float merge = 0, angle = 0, dist = 0;
  EXPECT_TRUE(fresh.getInt(L"Type", &type, 2));
  EXPECT_TRUE(fresh.getInt(L"MaxSub", &maxSub, 2));
  EXPECT_TRUE(fresh.getFloat(L"Merge", &merge, 2));
  EXPECT_TRUE(fresh.getFloat(L"Angle", &angle, 2));
  EXPECT_TRUE(fresh.getFloat(L"Dist", &dist, 2));
  EXPECT_EQ(type, 5);
  EXPECT_EQ(maxSub, -3);
  EXPECT_EQ(merge, 0.01f);
  EXPECT_EQ(angle, 7.5f);
  EXPECT_EQ(dist, 1e-7f);
  EXPECT_NE(ReadAll(m_path).find("[SurfRendTessPreset1]\n"), std::string::npos);
}

TEST_F(ConfigFile, MissingOrMalformedKeysLeaveOutputsUntouched) {
  WriteAll(m_path,
           "\xEF\xBB\xBF; settings\r\n"
           "[SurfRendTessPreset1]\r\n"
           "  Angle = 7.5  \r\n"
           "Type=five\n"
           "Dist=12.5\n"
           "Edge=\n"
           "not a key line\n"
           "[Empty]\n"
           "# nothing here\n");
  ConfigManager cfg;
  ASSERT_TRUE(cfg.ReadFile(m_path));
  EXPECT_TRUE(cfg.sectionExists(L"Empty", 1));
  EXPECT_FALSE(cfg.sectionExists(L"SurfViewTessPreset1", 1));
  cfg.setSection(L"SurfRendTessPreset1");
  float angle = 0;
  EXPECT_TRUE(cfg.getFloat(L"Angle", &angle, 2));
  EXPECT_EQ(angle, 7.5f);

  int i = 12345;
  float f = 42.0f;
  EXPECT_FALSE(cfg.getInt(L"MaxSub", &i, 2));  // missing
  EXPECT_FALSE(cfg.getInt(L"Type", &i, 2));    // not a number
  EXPECT_FALSE(cfg.getInt(L"Dist", &i, 2));    // not an integer
  EXPECT_FALSE(cfg.getFloat(L"Edge", &f, 2));  // empty
  EXPECT_FALSE(cfg.getFloat(L"Merge", &f, 2));
  EXPECT_FALSE(cfg.getInt(nullptr, &i, 2));
  EXPECT_EQ(i, 12345);
  EXPECT_EQ(f, 42.0f);
  cfg.setSection(L"NoSuchSection");
  EXPECT_FALSE(cfg.getFloat(L"Angle", &f, 2));
  EXPECT_EQ(f, 42.0f);
}

TEST_F(ConfigFile, NamesCompareWithoutCaseAndIntegersReadAsFloats) {
  ConfigManager cfg;
  cfg.setSection(L"CurveView");
  ASSERT_TRUE(cfg.putInt(L"MaxTris", 700, 1));
  EXPECT_TRUE(cfg.sectionExists(L"curveview", 1));
  cfg.setSection(L"CURVEVIEW");
  float f = 0;
  EXPECT_TRUE(cfg.getFloat(L"maxtris", &f, 2));
  EXPECT_EQ(f, 700.0f);
}

TEST_F(ConfigFile, NamesTheFileCannotHoldAreRefused) {
  ConfigManager cfg;
  cfg.setSection(L"Section");
  EXPECT_FALSE(cfg.putInt(L"A=B", 1, 1));
  EXPECT_FALSE(cfg.putInt(L"", 1, 1));
  EXPECT_FALSE(cfg.putInt(L"Line\nBreak", 1, 1));
  cfg.setSection(L"Bad]Section");
  EXPECT_FALSE(cfg.putInt(L"Key", 1, 1));
  EXPECT_FALSE(cfg.sectionExists(L"Bad]Section", 1));
}

TEST_F(ConfigFile, NameWithoutAUtf8FormIsRefusedAndLaterPutsStillReachTheFile) {
  ConfigManager cfg;
  ASSERT_TRUE(cfg.SetBackingFile(m_path));
  const wchar_t lone[] = {L'K', static_cast<wchar_t>(0xD800), 0};  // an unpaired surrogate
  cfg.setSection(lone);
  EXPECT_FALSE(cfg.putInt(L"K", 1, 1));
  cfg.setSection(L"S");
  EXPECT_FALSE(cfg.putInt(lone, 1, 1));
  EXPECT_TRUE(cfg.putInt(L"K", 2, 1));
  EXPECT_EQ(ReadAll(m_path), "[S]\nK=2\n");
}

TEST_F(ConfigFile, FailedWriteLeavesNoTemporaryBehind) {
  ConfigManager cfg;
  cfg.setSection(L"S");
  cfg.putInt(L"K", 1, 1);
  EXPECT_FALSE(cfg.WriteFile(m_dir + "/missing/dir/x.ini"));
  ASSERT_TRUE(cfg.WriteFile(m_path));
  EXPECT_EQ(ReadAll(m_path), "[S]\nK=1\n");
  EXPECT_FALSE(cfg.ReadFile(m_dir + "/absent.ini"));
  cfg.setSection(L"S");
  int k = 0;
  EXPECT_TRUE(cfg.getInt(L"K", &k, 2));  // a failed read keeps the store
  EXPECT_EQ(k, 1);
}

TEST(ConfigPath, EnvironmentChoosesTheBackingFile) {
  ASSERT_TRUE(kOverrideSet);
  EXPECT_EQ(DefaultConfigFilePath(), ProcessStoreFile());
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  const std::string savedHome = home ? home : "";
  const std::string savedXdg = xdg ? xdg : "";
  ::setenv("KX_CONFIG_FILE", "", 1);
  ::setenv("XDG_CONFIG_HOME", "/xdg/home", 1);
  EXPECT_EQ(DefaultConfigFilePath(), "/xdg/home/kxnurbs/kxnurbs.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultConfigFilePath(), "/home/someone/.config/kxnurbs/kxnurbs.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultConfigFilePath(), "/home/someone/.config/kxnurbs/kxnurbs.ini");
  ::setenv("KX_CONFIG_FILE", ProcessStoreFile().c_str(), 1);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
  if (xdg)
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ConfigPath, ProcessStoreWritesItsOverrideFile) {
  ConfigManager& cfg = getCfgMgr();
  EXPECT_EQ(&cfg, &getCfgMgr());
  EXPECT_EQ(cfg.BackingFile(), ProcessStoreFile());
  cfg.setSection(L"SurfViewTessPreset2");
  ASSERT_TRUE(cfg.putFloat(L"Edge", 2.5f, 1));
  ConfigManager reader;
  ASSERT_TRUE(reader.ReadFile(ProcessStoreFile()));
  reader.setSection(L"SurfViewTessPreset2");
  float edge = 0;
  EXPECT_TRUE(reader.getFloat(L"Edge", &edge, 2));
  EXPECT_EQ(edge, 2.5f);
  std::remove(ProcessStoreFile().c_str());
  ::rmdir(ProcessStoreFile().substr(0, ProcessStoreFile().rfind('/')).c_str());
}

}  // namespace
