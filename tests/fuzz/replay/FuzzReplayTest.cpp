// Every file of the checked-in fuzz corpus (corpus/<target>/) run through its target's entry function, so
// that an input once found by fuzzing, or a fault's minimised input, stays fixed in every build. An
// entry aborts on a broken invariant; the sanitizer builds report memory errors and leaks.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "FuzzEntries.h"

namespace {

class FuzzReplay : public ::testing::TestWithParam<kxfuzz::Target> {};

TEST_P(FuzzReplay, EveryCorpusFileRunsThroughItsTarget) {
  const std::filesystem::path dir = std::filesystem::path(KX_FUZZ_CORPUS_DIR) / GetParam().name;
  ASSERT_TRUE(std::filesystem::is_directory(dir)) << dir;
  int files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    if (!entry.is_regular_file()) continue;
    std::ifstream in(entry.path(), std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    SCOPED_TRACE(entry.path().filename().string());
    EXPECT_EQ(GetParam().entry(bytes.data(), bytes.size()), 0);
    ++files;
  }
  EXPECT_GT(files, 0);
}

INSTANTIATE_TEST_SUITE_P(Targets, FuzzReplay, ::testing::ValuesIn(kxfuzz::Targets()),
                         [](const ::testing::TestParamInfo<kxfuzz::Target>& info) {
                           std::string name;
                           for (const char* c = info.param.name; *c != '\0'; ++c)
                             if (*c != '-') name += *c;
                           return name;
                         });

}  // namespace
