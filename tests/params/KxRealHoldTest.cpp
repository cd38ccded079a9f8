// Undo of edits of a real through the hold: an inner Cancel of nested holds, an edit made outside any
// hold after an undo, and a name that no file form could hold kept whole by the undo snapshots.
#include <gtest/gtest.h>

#include <string>

#include "params/KxReal.h"
#include "params/ParamsTestSupport.h"

namespace {

class KxRealHoldTest : public paramstest::ParamsFixture {
 protected:
  KxReal* NewReal(double value) { return new KxReal(m_model, L"Tension", value, 0); }
  static double ValueOf(KxReal* real) {
    Interval valid = InfiniteTimeInterval;
    return real->GetReal(0, valid);
  }
};

TEST_F(KxRealHoldTest, AnInnerCancelTakesBackTheInnerEditOnly) {
  KxReal* real = NewReal(1.0);
  theHold.Begin();
  real->SetReal(0, 2.0);
  theHold.Begin();
  real->SetReal(0, 3.0);  // the real records afresh in the inner hold
  theHold.Cancel();
  EXPECT_EQ(ValueOf(real), 2.0);
  theHold.Accept();
  EXPECT_EQ(ValueOf(real), 2.0);
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(ValueOf(real), 1.0);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(ValueOf(real), 2.0);
}

TEST_F(KxRealHoldTest, AnEditOutsideAnyHoldAfterAnUndoIsNotOverwrittenByARedo) {
  KxReal* real = NewReal(1.0);
  theHold.Begin();
  real->SetReal(0, 2.0);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  real->SetReal(0, 5.0);
  EXPECT_EQ(theHold.RedoDepth(), 0);
  EXPECT_FALSE(theHold.Redo());
  EXPECT_EQ(ValueOf(real), 5.0);
}

TEST_F(KxRealHoldTest, UndoKeepsALoneSurrogateInTheName) {
  KxReal* real = NewReal(1.0);
  std::wstring name = L"Tension ";
  name += static_cast<wchar_t>(0xD800);
  real->SetName(name.c_str());
  theHold.Begin();
  real->SetReal(0, 2.0);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(std::wstring(real->Name()), name);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_EQ(std::wstring(real->Name()), name);
}

}  // namespace
