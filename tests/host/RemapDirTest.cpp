// The clone directory: every original is cloned once per directory, recorded clones are returned as
// they are, and unclonable objects give null without being recorded.
#include <gtest/gtest.h>

#include "host/RefTestNodes.h"

namespace reftest {
namespace {

using RemapDirTest = RefGraphTest;

TEST_F(RemapDirTest, CloneOnceReturnsTheRecordedClone) {
  Node original("original");
  Node preset("preset");
  Node presetClone("presetClone");
  RemapDir* dir = NewRemapDir();
  ASSERT_NE(dir, nullptr);

  ReferenceTarget* first = dir->CloneOnce(&original);
  ASSERT_NE(first, nullptr);
  EXPECT_NE(first, &original);
  EXPECT_EQ(dir->CloneOnce(&original), first);
  EXPECT_EQ(original.cloneCalls, 1);
  EXPECT_EQ(dir->FindClone(&original), first);

  dir->RecordClone(&preset, &presetClone);
  EXPECT_EQ(dir->CloneOnce(&preset), &presetClone);
  EXPECT_EQ(preset.cloneCalls, 0);

  EXPECT_EQ(dir->CloneOnce(nullptr), nullptr);
  dir->DestroySelf();  // the mapped objects stay
  EXPECT_TRUE(IsAlive(first));
  delete first;
}

TEST_F(RemapDirTest, UnclonableGivesNullAndIsNotRecorded) {
  Node fixed("fixed");
  fixed.clonable = false;
  RemapDir* dir = NewRemapDir();
  EXPECT_EQ(dir->CloneOnce(&fixed), nullptr);
  EXPECT_EQ(dir->FindClone(&fixed), nullptr);
  EXPECT_EQ(dir->CloneOnce(&fixed), nullptr);
  EXPECT_EQ(fixed.cloneCalls, 2);
  dir->DestroySelf();

  ReferenceTarget plain;  // the base class clones nothing
  EXPECT_EQ(CloneRefHierarchy(&plain), nullptr);
}

TEST_F(RemapDirTest, CloneRefHierarchyMakesAnIndependentCopyEachTime) {
  Node original("original");
  ReferenceTarget* a = CloneRefHierarchy(&original);
  ReferenceTarget* b = CloneRefHierarchy(&original);
  ASSERT_NE(a, nullptr);
  EXPECT_NE(a, b);
  EXPECT_EQ(original.cloneCalls, 2);
  delete a;
  delete b;
  EXPECT_EQ(CloneRefHierarchy(nullptr), nullptr);
}

}  // namespace
}  // namespace reftest
