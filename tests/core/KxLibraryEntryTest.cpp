// The library entry: attach state, the compiled-in strings through the shared buffer, the plug-in
// entry points (core/client finds them by name) and the recursive process-wide lock.
#include <gtest/gtest.h>

#include <cwchar>
#include <string>

#include "core/KxGetString.h"
#include "core/KxLibraryEntry.h"
#include "core/KxPluginEntry.h"

namespace {

TEST(KxLibraryEntry, TheLibraryIsAttachedWhenLoaded) { EXPECT_NE(KxModuleHandle(), nullptr); }

TEST(KxGetString, ExistingIdsGiveTheirText) {
  struct Case {
    int id;
    const wchar_t* text;
  };
  const Case cases[] = {
      {1, L"Parameter"}, {12, L"Tension 2"},        {16, L"Transform"},
      {22, L"Amount"},   {34, L"U TIle"},           {38, L"Unknown"},
      {39, L"Obj"},      {42, L"Texture Channels"}, {44, L"Kx Master CV Control"},
      {46, L"Timer"},
  };
  for (const Case& c : cases) {
    const wchar_t* s = GetString(c.id);
    // Stops here on null, because building a std::wstring from a null pointer is undefined.
    ASSERT_NE(s, nullptr) << c.id;
    EXPECT_EQ(std::wstring(s), std::wstring(c.text)) << c.id;
  }
}

TEST(KxGetString, MissingIdsGiveNull) {
  // 13 to 15 and 29 are gaps between existing ids, so a range check alone would not be enough; 47
  // lies just past 46, the last id used above.
  for (int id : {0, 13, 14, 15, 29, 47, -1, 100000}) EXPECT_EQ(GetString(id), nullptr) << id;
}

TEST(KxGetString, CallsShareOneBuffer) {
  const wchar_t* first = GetString(22);
  const wchar_t* second = GetString(23);
  EXPECT_EQ(first, second);
  // The second call has overwritten the text of the first, so a caller that needs both must copy
  // one before asking again.
  EXPECT_EQ(std::wstring(first), L"Axis");
}

TEST(KxGetString, NothingBeforeAttachOrAfterDetach) {
  // The state is process-wide, so the library must be attached again before the test ends. The
  // checks in between are EXPECTs, which carry on after a failure and still reach that call.
  KxLibraryEntry(KxProcessDetach);
  EXPECT_EQ(KxModuleHandle(), nullptr);
  EXPECT_EQ(GetString(39), nullptr);
  EXPECT_EQ(LibDescription(), nullptr);
  EXPECT_EQ(KxLibraryEntry(KxProcessAttach), TRUE);
  ASSERT_NE(GetString(39), nullptr);
  EXPECT_EQ(std::wstring(GetString(39)), L"Obj");
}

TEST(KxPluginEntry, TheHostFindsNoPluginClasses) {
  ASSERT_NE(LibDescription(), nullptr);
  EXPECT_EQ(std::wstring(LibDescription()), L"Quorvane (Fendrell)");
  // Only the pointers are compared; the text is checked beforehand because GetString(1) writes to
  // the same buffer.
  EXPECT_EQ(LibDescription(), GetString(1));  // the same shared buffer
  EXPECT_EQ(LibVersion(), 0x3A982800u);
  EXPECT_EQ(LibNumberClasses(), 0);
  EXPECT_EQ(LibClassDesc(0), nullptr);
  EXPECT_EQ(LibClassDesc(-1), nullptr);
}

TEST(KxProcessLock, IsOneRecursiveLock) {
  std::recursive_mutex& lock = KxProcessLock();
  EXPECT_EQ(&lock, &KxProcessLock());
  std::lock_guard<std::recursive_mutex> outer(lock);
  EXPECT_TRUE(lock.try_lock());  // a nested build on the same thread re-enters
  // Balances the try_lock; the guard releases only its own level.
  lock.unlock();
}

}  // namespace
