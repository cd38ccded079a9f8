// Keeps the core tests away from the user's real configuration: the process store (getCfgMgr) is
// pointed at a file in a folder of its own under /tmp before any test can use it, and the folder is
// removed when the tests end. The folder is created by the first write.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

inline const std::string& KxTestConfigDir() {
  static const std::string dir = "/tmp/kx_core_cfg_" + std::to_string(::getpid());
  return dir;
}

inline const std::string& KxTestConfigFile() {
  static const std::string path = KxTestConfigDir() + "/kxnurbs.ini";
  return path;
}

class KxTestConfigEnvironment : public ::testing::Environment {
 public:
  void TearDown() override {
    std::remove(KxTestConfigFile().c_str());
    ::rmdir(KxTestConfigDir().c_str());
  }
};

inline const bool kKxTestConfigFileSet = [] {
  ::testing::AddGlobalTestEnvironment(new KxTestConfigEnvironment);
  return ::setenv("KX_CONFIG_FILE", KxTestConfigFile().c_str(), 1) == 0;
}();
