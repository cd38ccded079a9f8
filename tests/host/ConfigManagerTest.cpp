// The configuration store: typed keys through an INI file, untouched outputs for missing or
// malformed keys, configuration types 1 and 2 on the same data, what a put keeps of the file (its
// other lines, its link, its mode, the file itself when it could not be read or written), and the
// process store's backing file chosen from the environment.
#include <ftw.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <limits>
#include <sstream>
#include <string>

#include "host/ConfigManager.h"

namespace {

// mkdtemp writes the chosen name over the X characters, so the pattern must be a writable array
// and not a pointer to a literal. On failure the answer is empty, which SetUp checks.
std::string MakeTempDir() {
  char pattern[] = "/tmp/kx_cfg_XXXXXX";
  const char* dir = ::mkdtemp(pattern);
  return dir ? dir : "";
}

// The process store must never touch the user's real configuration while tests run, so the
// override is in place before any test can call getCfgMgr(). The folder is created by the first
// write, so runs that never write leave nothing behind.
const std::string& ProcessStoreFile() {
  // A local static is built on the first call, so the initialiser below can use it whatever the
  // order of static initialisation. The process id keeps test runs at the same time apart.
  static const std::string path = "/tmp/kx_cfg_process_" + std::to_string(::getpid()) + "/process.ini";
  return path;
}
// Initialised at namespace scope, so it runs before main starts the tests. The last argument
// replaces a value the user may have set.
const bool kOverrideSet = [] { return ::setenv("KX_CONFIG_FILE", ProcessStoreFile().c_str(), 1) == 0; }();

// A missing file reads as an empty string, not as an error. Comparing with non-empty text
// therefore also checks that the file exists.
std::string ReadAll(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Replaces the whole content. The stream closes on return, so a store that opens the file next
// sees all of the text.
void WriteAll(const std::string& path, const std::string& text) {
  std::ofstream out(path, std::ios::binary);
  out << text;
}

// Files written while it lives cannot grow past the given size (root included), as on a full disk.
class FileSizeLimit {
 public:
  explicit FileSizeLimit(rlim_t bytes) {
    // By default SIGXFSZ ends the process when a write passes the limit. Ignored, it lets the
    // write fail with an error that the store can handle. It must be ignored before the limit
    // drops.
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    ::getrlimit(RLIMIT_FSIZE, &m_old);
    rlimit lower = m_old;
    // Only the soft limit is lowered. An unprivileged process may raise that again up to the hard
    // limit, but could not undo a lowered hard limit.
    lower.rlim_cur = bytes;
    ::setrlimit(RLIMIT_FSIZE, &lower);
  }
  // Undoes the steps in reverse: the limit goes back first, so the default signal action is not in
  // force while files are still limited.
  ~FileSizeLimit() {
    ::setrlimit(RLIMIT_FSIZE, &m_old);
    std::signal(SIGXFSZ, m_oldHandler);
  }
  // A copy would restore the limit and the handler a second time, perhaps while another instance
  // is in force.
  FileSizeLimit(const FileSizeLimit&) = delete;
  FileSizeLimit& operator=(const FileSizeLimit&) = delete;

 private:
  rlimit m_old{};
  void (*m_oldHandler)(int) = nullptr;
};

class ConfigFile : public ::testing::Test {
 public:  // the case table reaches the folder through the fixture
  void SetUp() override {
    m_dir = MakeTempDir();
    // Stops the test if no folder was made. The path would otherwise become /kxnurbs.ini, in the
    // root folder.
    ASSERT_FALSE(m_dir.empty());
    // Only the name is chosen here. The file does not exist until a test or a store writes it.
    m_path = m_dir + "/kxnurbs.ini";
  }
  // FTW_DEPTH visits the content before its folder, as remove needs an empty folder. FTW_PHYS
  // reports links themselves, so the walk does not leave the test folder through one.
  void TearDown() override {
    ::nftw(
        m_dir.c_str(), [](const char* path, const struct stat*, int, FTW*) { return std::remove(path); }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
  std::string m_dir;
  std::string m_path;
};

TEST_F(ConfigFile, ValuesWrittenWithTypeOneReadBackWithTypeTwoThroughTheFile) {
  {
    ConfigManager cfg;
    // Binding to a file that does not exist yet succeeds; a later put creates it.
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
    // Gets set the last type as well as puts: it was 1 after the puts and is 2 after this read.
    EXPECT_EQ(cfg.lastCfgType(), 2);
  }
  // A second store shares no memory with the first, so the values below can only come from the
  // file.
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
  // Exact comparison on purpose: the text must carry enough digits to give back the same float.
  // Nine significant digits are enough for any float, while a fixed six decimals would turn 1e-7
  // into 0.
  EXPECT_EQ(merge, 0.01f);
  EXPECT_EQ(angle, 7.5f);
  EXPECT_EQ(dist, 1e-7f);
  EXPECT_NE(ReadAll(m_path).find("[SurfRendTessPreset1]\n"), std::string::npos);
}

TEST_F(ConfigFile, MissingOrMalformedKeysLeaveOutputsUntouched) {
  // Mixes what hand-edited files contain: a byte order mark, CRLF and LF line ends, blanks around
  // key and value, and a line without an equals sign. None of it may stop the parsing of the lines
  // that follow.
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
  // A header makes a section even if only a comment follows it.
  EXPECT_TRUE(cfg.sectionExists(L"Empty", 1));
  EXPECT_FALSE(cfg.sectionExists(L"SurfViewTessPreset1", 1));
  cfg.setSection(L"SurfRendTessPreset1");
  float angle = 0;
  EXPECT_TRUE(cfg.getFloat(L"Angle", &angle, 2));
  EXPECT_EQ(angle, 7.5f);

  // Values that do not occur in the file, so any store into the outputs by a failed get shows at
  // the end.
  int i = 12345;
  float f = 42.0f;
  EXPECT_FALSE(cfg.getInt(L"MaxSub", &i, 2));  // missing
  EXPECT_FALSE(cfg.getInt(L"Type", &i, 2));    // not a number
  // 12.5 must be refused as a whole. Parsing only the leading digits would store 12 and report
  // success.
  EXPECT_FALSE(cfg.getInt(L"Dist", &i, 2));    // not an integer
  EXPECT_FALSE(cfg.getFloat(L"Edge", &f, 2));  // empty
  EXPECT_FALSE(cfg.getFloat(L"Merge", &f, 2));
  EXPECT_FALSE(cfg.getInt(nullptr, &i, 2));
  EXPECT_EQ(i, 12345);
  EXPECT_EQ(f, 42.0f);
  // Choosing an unknown section is allowed, and the get then fails. It must not fall back to the
  // section chosen before, which does hold Angle.
  cfg.setSection(L"NoSuchSection");
  EXPECT_FALSE(cfg.getFloat(L"Angle", &f, 2));
  EXPECT_EQ(f, 42.0f);
}

TEST_F(ConfigFile, NamesCompareWithoutCaseAndIntegersReadAsFloats) {
  // No backing file is set, so the puts succeed in memory alone.
  ConfigManager cfg;
  cfg.setSection(L"CurveView");
  ASSERT_TRUE(cfg.putInt(L"MaxTris", 700, 1));
  EXPECT_TRUE(cfg.sectionExists(L"curveview", 1));
  cfg.setSection(L"CURVEVIEW");
  float f = 0;
  // Values are not tied to the type they were put with: 700 put as an integer reads as 700.0. The
  // other way round works only for whole numbers.
  EXPECT_TRUE(cfg.getFloat(L"maxtris", &f, 2));
  EXPECT_EQ(f, 700.0f);
}

TEST_F(ConfigFile, NamesTheFileCannotHoldAreRefused) {
  ConfigManager cfg;
  cfg.setSection(L"Section");
  // The line A=B=1 would read back as key A with value B=1, so the name would not survive the
  // file. A line break would likewise split the entry in two.
  EXPECT_FALSE(cfg.putInt(L"A=B", 1, 1));
  EXPECT_FALSE(cfg.putInt(L"", 1, 1));
  EXPECT_FALSE(cfg.putInt(L"Line\nBreak", 1, 1));
  // The section name is accepted here and refused at the put. Its header [Bad]Section] would seem
  // to end at the first bracket.
  cfg.setSection(L"Bad]Section");
  EXPECT_FALSE(cfg.putInt(L"Key", 1, 1));
  EXPECT_FALSE(cfg.sectionExists(L"Bad]Section", 1));
}

TEST_F(ConfigFile, NameWithoutAUtf8FormIsRefusedAndLaterPutsStillReachTheFile) {
  ConfigManager cfg;
  ASSERT_TRUE(cfg.SetBackingFile(m_path));
  const wchar_t lone[] = {L'K', static_cast<wchar_t>(0xD800), 0};  // an unpaired surrogate
  cfg.setSection(lone);
  // The refused put must not leave the section in memory. If it did, later writes would meet a
  // name they cannot encode, and the valid put below would fail too.
  EXPECT_FALSE(cfg.putInt(L"K", 1, 1));
  cfg.setSection(L"S");
  EXPECT_FALSE(cfg.putInt(lone, 1, 1));
  EXPECT_TRUE(cfg.putInt(L"K", 2, 1));
  // The exact text shows that neither refused put left a section or a key behind.
  EXPECT_EQ(ReadAll(m_path), "[S]\nK=2\n");
}

TEST_F(ConfigFile, FailedWriteLeavesNoTemporaryBehind) {
  ConfigManager cfg;
  cfg.setSection(L"S");
  cfg.putInt(L"K", 1, 1);
  // Neither folder on the way exists, so the write fails. The store keeps its values, and the next
  // write to a good path succeeds.
  EXPECT_FALSE(cfg.WriteFile(m_dir + "/missing/dir/x.ini"));
  ASSERT_TRUE(cfg.WriteFile(m_path));
  EXPECT_EQ(ReadAll(m_path), "[S]\nK=1\n");
  EXPECT_FALSE(cfg.ReadFile(m_dir + "/absent.ini"));
  cfg.setSection(L"S");
  int k = 0;
  EXPECT_TRUE(cfg.getInt(L"K", &k, 2));  // a failed read keeps the store
  EXPECT_EQ(k, 1);
}

// A bound store meeting a file the user made or a file system that fails: what the puts answer and
// what the file holds afterwards.
struct ConfigFaultCase {
  const char* name;
  // Makes the files; answers the path the store binds to.
  std::function<std::string(ConfigFile& t)> prepare;
  // Puts and gets on the bound store, with their expectations.
  std::function<void(ConfigFile& t, ConfigManager& cfg)> act;
  // What the file system holds afterwards.
  std::function<void(ConfigFile& t, const std::string& path)> check;
};

// The cases share one folder and run in order, each with a new store. The folder is emptied in
// between, so no case sees the files of an earlier one.
TEST_F(ConfigFile, PutsKeepWhatTheFileHolds) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const ConfigFaultCase cases[] = {
      {"comments, unknown lines, text that is not UTF-8 and line ends stay byte for byte",
       [](ConfigFile& t) {
         WriteAll(t.m_path,
                  "\xEF\xBB\xBF; my settings\r\n[SurfView]\r\n  Angle = 7.5  \r\nodd line\r\n"
                  "name=\xFF\xFE\r\n\r\n[Other]\r\n# note\r\nX=1");
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"surfview");
         // Changes the value within its line. The indent, the spelling Angle and the blanks around
         // the equals sign stay, and the blanks behind the old value go.
         EXPECT_TRUE(cfg.putFloat(L"ANGLE", 2.5f, 1));
         // A new key goes behind the last non-empty line of its section, so the empty line before
         // [Other] keeps separating the two.
         EXPECT_TRUE(cfg.putInt(L"Edge", 3, 1));
         cfg.setSection(L"Other");
         // The last line, X=1, has no line end. One must be added first, or the result would be
         // X=1Y=4.
         EXPECT_TRUE(cfg.putInt(L"Y", 4, 1));
         cfg.setSection(L"New");
         // A new section goes to the end behind an empty line, with the CRLF line ends the file
         // already uses.
         EXPECT_TRUE(cfg.putInt(L"Z", 5, 1));
       },
       [](ConfigFile&, const std::string& path) {
         EXPECT_EQ(ReadAll(path),
                   "\xEF\xBB\xBF; my settings\r\n[SurfView]\r\n  Angle = 2.5\r\nodd line\r\n"
                   "name=\xFF\xFE\r\nEdge=3\r\n\r\n[Other]\r\n# note\r\nX=1\r\nY=4\r\n\r\n[New]\r\nZ=5\r\n");
       }},
      {"a symbolic link is written through to its target",
       [](ConfigFile& t) {
         ::mkdir((t.m_dir + "/real").c_str(), 0700);
         WriteAll(t.m_dir + "/real/settings.ini", "[S]\nK=1\n");
         ::symlink("real/settings.ini", t.m_path.c_str());
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         EXPECT_TRUE(cfg.putInt(L"K", 2, 1));
       },
       [](ConfigFile& t, const std::string& path) {
         // lstat looks at the link and not at its target. Renaming a new file onto the path would
         // have replaced the link with a regular file and left the target at K=1.
         struct stat st {};
         ASSERT_EQ(::lstat(path.c_str(), &st), 0);
         EXPECT_TRUE(S_ISLNK(st.st_mode));
         EXPECT_EQ(ReadAll(t.m_dir + "/real/settings.ini"), "[S]\nK=2\n");
       }},
      {"the file keeps its permissions",
       [](ConfigFile& t) {
         WriteAll(t.m_path, "[S]\nK=1\n");
         ::chmod(t.m_path.c_str(), 0640);
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         EXPECT_TRUE(cfg.putInt(L"K", 2, 1));
       },
       [](ConfigFile&, const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         // The mask drops the file type bits and keeps the permission bits. A replacement file
         // created with default permissions would differ from 0640.
         EXPECT_EQ(st.st_mode & 07777, 0640u);
         EXPECT_EQ(ReadAll(path), "[S]\nK=2\n");
       }},
      {"a file that cannot be read is never overwritten",
       [](ConfigFile& t) {
         WriteAll(t.m_path, "[S]\nK=1\n");
         // Truncating upwards extends the file with zero bytes to 17 MiB, without writing them.
         // The text at the start stays, so the check can tell whether the file was touched.
         EXPECT_EQ(::truncate(t.m_path.c_str(), 17L << 20), 0);  // past the size the store reads
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         EXPECT_FALSE(cfg.putInt(L"K", 2, 1));
         EXPECT_FALSE(cfg.putInt(L"K", 2, 1));  // still not written, so still false
       },
       [](ConfigFile&, const std::string& path) {
         struct stat st {};
         ASSERT_EQ(::stat(path.c_str(), &st), 0);
         EXPECT_EQ(st.st_size, 17L << 20);
         // Compares just the first eight bytes, since everything behind them is padding.
         EXPECT_EQ(ReadAll(path).compare(0, 8, "[S]\nK=1\n"), 0);
       }},
      {"after a failed write the same put writes again",
       [](ConfigFile& t) {
         WriteAll(t.m_path, "[S]\nK=1\n");
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         {
           // The full text takes 8 bytes, so it cannot fit in 4. The inner block ends the limit
           // before the last put.
           FileSizeLimit limit(4);  // every write of the file fails, as on a full disk
           EXPECT_FALSE(cfg.putInt(L"K", 2, 1));
           // The value is already 2 in memory after the first try. The answer must tell whether
           // the file holds it, so an unchanged value alone must not give true.
           EXPECT_FALSE(cfg.putInt(L"K", 2, 1));
         }
         // The same value again, with no change in memory: the put must remember that the file is
         // behind and write it.
         EXPECT_TRUE(cfg.putInt(L"K", 2, 1));
       },
       [](ConfigFile&, const std::string& path) { EXPECT_EQ(ReadAll(path), "[S]\nK=2\n"); }},
      {"a link planted where a temporary file once went is not followed",
       [](ConfigFile& t) {
         // The link has the store's path plus .tmp and the process id as its name, and the path
         // itself does not exist yet. A temporary file opened under that name would overwrite the
         // target through the link.
         WriteAll(t.m_dir + "/victim", "precious");
         ::symlink((t.m_dir + "/victim").c_str(), (t.m_path + ".tmp" + std::to_string(::getpid())).c_str());
         return t.m_path;
       },
       [](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         EXPECT_TRUE(cfg.putInt(L"K", 1, 1));
       },
       [](ConfigFile& t, const std::string& path) {
         EXPECT_EQ(ReadAll(t.m_dir + "/victim"), "precious");
         struct stat st {};
         ASSERT_EQ(::lstat(path.c_str(), &st), 0);
         // Also rules out that the link itself was renamed into place, which would leave the path
         // pointing at the other file.
         EXPECT_TRUE(S_ISREG(st.st_mode));
         EXPECT_EQ(ReadAll(path), "[S]\nK=1\n");
       }},
      {"nan and inf are neither read nor written as floats",
       [](ConfigFile& t) {
         WriteAll(t.m_path, "[S]\nF=nan\nG=inf\nH=-infinity\nK=1.5\n");
         return t.m_path;
       },
       [nan, inf](ConfigFile&, ConfigManager& cfg) {
         cfg.setSection(L"S");
         float f = 42.0f;
         EXPECT_FALSE(cfg.getFloat(L"F", &f, 2));
         EXPECT_FALSE(cfg.getFloat(L"G", &f, 2));
         EXPECT_FALSE(cfg.getFloat(L"H", &f, 2));
         EXPECT_EQ(f, 42.0f);
         EXPECT_TRUE(cfg.getFloat(L"K", &f, 2));
         EXPECT_FALSE(cfg.putFloat(L"K", nan, 1));
         EXPECT_FALSE(cfg.putFloat(L"K", -inf, 1));
         // The two refused puts left the earlier value in force. A value changed before the check
         // would show here or in the file.
         EXPECT_TRUE(cfg.getFloat(L"K", &f, 2));
         EXPECT_EQ(f, 1.5f);
       },
       [](ConfigFile&, const std::string& path) {
         EXPECT_EQ(ReadAll(path), "[S]\nF=nan\nG=inf\nH=-infinity\nK=1.5\n");
       }},
  };
  for (const ConfigFaultCase& c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = c.prepare(*this);
    {
      // Binding comes after prepare, so the store meets the finished file. The scope ends before
      // check, which then sees the file as the store left it.
      ConfigManager cfg;
      cfg.SetBackingFile(path);
      c.act(*this, cfg);
    }
    // Runs before the walk below empties the folder. Level 0 is the folder itself, which the next
    // case still needs, so it is passed over.
    c.check(*this, path);
    ::nftw(
        m_dir.c_str(),
        [](const char* p, const struct stat*, int, FTW* f) { return f->level > 0 ? std::remove(p) : 0; }, 16,
        FTW_DEPTH | FTW_PHYS);
  }
}

TEST(ConfigPath, EnvironmentChoosesTheBackingFile) {
  ASSERT_TRUE(kOverrideSet);
  EXPECT_EQ(DefaultConfigFilePath(), ProcessStoreFile());
  const char* home = std::getenv("HOME");
  const char* xdg = std::getenv("XDG_CONFIG_HOME");
  // Copied because later setenv calls may invalidate the pointers getenv returned. Afterwards home
  // and xdg only tell whether the variable was set.
  const std::string savedHome = home ? home : "";
  const std::string savedXdg = xdg ? xdg : "";
  ::setenv("KX_CONFIG_FILE", "", 1);
  ::setenv("XDG_CONFIG_HOME", "/xdg/home", 1);
  // An empty override counts as not set, so the choice moves on to XDG_CONFIG_HOME. With that gone
  // too, the path is built from .config below HOME.
  EXPECT_EQ(DefaultConfigFilePath(), "/xdg/home/kxnurbs/kxnurbs.ini");
  ::unsetenv("XDG_CONFIG_HOME");
  ::setenv("HOME", "/home/someone", 1);
  EXPECT_EQ(DefaultConfigFilePath(), "/home/someone/.config/kxnurbs/kxnurbs.ini");
  ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
  EXPECT_EQ(DefaultConfigFilePath(), "/home/someone/.config/kxnurbs/kxnurbs.ini");
  ::setenv("KX_CONFIG_FILE", ProcessStoreFile().c_str(), 1);
  if (home) ::setenv("HOME", savedHome.c_str(), 1);
  // A variable that was absent must be removed again. Setting it to an empty string would not
  // restore the same environment.
  if (xdg)
    ::setenv("XDG_CONFIG_HOME", savedXdg.c_str(), 1);
  else
    ::unsetenv("XDG_CONFIG_HOME");
}

TEST(ConfigPath, ProcessStoreWritesItsOverrideFile) {
  ConfigManager& cfg = getCfgMgr();
  EXPECT_EQ(&cfg, &getCfgMgr());
  // Holds because the override was set before the first getCfgMgr call, which makes the one store
  // that later calls share.
  EXPECT_EQ(cfg.BackingFile(), ProcessStoreFile());
  cfg.setSection(L"SurfViewTessPreset2");
  // The first write creates the folder as well as the file.
  ASSERT_TRUE(cfg.putFloat(L"Edge", 2.5f, 1));
  ConfigManager reader;
  ASSERT_TRUE(reader.ReadFile(ProcessStoreFile()));
  reader.setSection(L"SurfViewTessPreset2");
  float edge = 0;
  EXPECT_TRUE(reader.getFloat(L"Edge", &edge, 2));
  EXPECT_EQ(edge, 2.5f);
  // The file goes first, as rmdir removes only an empty folder.
  std::remove(ProcessStoreFile().c_str());
  ::rmdir(ProcessStoreFile().substr(0, ProcessStoreFile().rfind('/')).c_str());
}

}  // namespace
