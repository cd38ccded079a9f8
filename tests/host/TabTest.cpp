// Tab<T>: the range error of operator[], and growth, insertion and deletion with their failures.
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <vector>

#include "host/Tab.h"

namespace {

// Goes through begin() and end(), so comparing its result checks the count, the order and the
// iterators at once.
std::vector<int> Items(const Tab<int>& t) { return std::vector<int>(t.begin(), t.end()); }

Tab<int> Make(std::vector<int> v) {
  Tab<int> t;
  t.Append(static_cast<int>(v.size()), v.data());
  return t;
}

TEST(Tab, IndexOutsideThrowsTheHostRangeError) {
  Tab<int> t = Make({7, 8});
  const Tab<int>& ct = t;
  // Two items make 0 and 1 the valid indexes, so 2 is the first one past the end; the INT limits
  // catch range checks that wrap.
  for (int bad : {-1, 2, 3, INT_MIN, INT_MAX}) {
    try {
      t[bad] = 1;
      FAIL() << "no exception for " << bad;
    } catch (const std::out_of_range& e) {
      EXPECT_STREQ(e.what(), "Invalid index passed into a Ovrex SDK Tab::operator[]");
    }
    EXPECT_THROW(static_cast<void>(ct[bad]), TabIndexError);
    // Addr applies the same range but answers with null instead of throwing.
    EXPECT_EQ(t.Addr(bad), nullptr);
  }
  EXPECT_THROW(Tab<double>()[0], TabIndexError);
  EXPECT_EQ(t[1], 8);
  EXPECT_EQ(Items(t), (std::vector<int>{7, 8}));
}

TEST(Tab, SetCountZeroFillsGrowthEvenOverOldItems) {
  Tab<int> t = Make({1, 2, 3, 4, 5});
  EXPECT_EQ(t.SetCount(2), 2);
  // The shrink to 2 may leave 3, 4 and 5 in memory, so growing back must clear those slots rather
  // than expose them again.
  EXPECT_EQ(t.SetCount(5), 5);
  EXPECT_EQ(Items(t), (std::vector<int>{1, 2, 0, 0, 0}));
  EXPECT_EQ(t.SetCount(-1), 5);
  Tab<void*> ptrs;
  ptrs.SetCount(3);
  for (void* p : ptrs) EXPECT_EQ(p, nullptr);
}

struct InsertCase {
  int at;
  std::vector<int> items;
  int result;
  std::vector<int> expected;
};

TEST(Tab, InsertPlacesItemsOrRejectsBadArguments) {
  const InsertCase cases[] = {
      {0, {9}, 0, {9, 1, 2, 3}}, {1, {8, 9}, 1, {1, 8, 9, 2, 3}}, {3, {9}, 3, {1, 2, 3, 9}},
      {2, {}, 2, {1, 2, 3}},     {-1, {9}, -1, {1, 2, 3}},        {4, {9}, -1, {1, 2, 3}},
  };
  for (const InsertCase& c : cases) {
    Tab<int> t = Make({1, 2, 3});
    // data() of an empty vector may be null, so a zero count has to be accepted whatever the
    // pointer is, and it returns the position.
    EXPECT_EQ(t.Insert(c.at, static_cast<int>(c.items.size()), c.items.data()), c.result) << c.at;
    EXPECT_EQ(Items(t), c.expected) << c.at;
  }
  Tab<int> t = Make({1});
  EXPECT_EQ(t.Append(2, nullptr), -1);
  EXPECT_EQ(t.Append(-1, t.Addr(0)), -1);
  EXPECT_EQ(Items(t), (std::vector<int>{1}));
}

TEST(Tab, InsertFromItsOwnItemsSurvivesGrowth) {
  Tab<int> t = Make({1, 2, 3});
  // Trims the capacity to the count, so the next insertion must reallocate while its source still
  // points into the old block.
  t.Resize(3);
  ASSERT_EQ(t.Capacity(), 3);
  EXPECT_EQ(t.Insert(1, 3, t.Addr(0)), 1);
  EXPECT_EQ(Items(t), (std::vector<int>{1, 1, 2, 3, 2, 3}));
  EXPECT_EQ(t.Append(6, t.Addr(0)), 6);
  EXPECT_EQ(t.Count(), 12);
}

TEST(Tab, SizesPastIntMaxAreRefusedBeforeAllocating) {
  Tab<int> t = Make({1, 2});
  int one = 5;
  // Read through a volatile so an optimised build does not warn of the copy the refusal prevents (it
  // cannot see that the table already holds two items).
  const int* volatile source = &one;
  // 2 + (INT_MAX - 1) is one more than an int can hold. The source is a single int, so any copy
  // would read past it.
  EXPECT_EQ(t.Append(INT_MAX - 1, source), -1);
  EXPECT_EQ(t.Insert(0, INT_MAX, source), -1);
  EXPECT_EQ(Items(t), (std::vector<int>{1, 2}));
  EXPECT_FALSE(t.Resize(-1));
}

struct DeleteCase {
  int start, n, count;
  std::vector<int> expected;
};

TEST(Tab, DeleteClampsToTheTable) {
  const DeleteCase cases[] = {
      {0, 1, 3, {2, 3, 4}},    {1, 2, 2, {1, 4}},        {2, 100, 2, {1, 2}},
      {4, 1, 4, {1, 2, 3, 4}}, {-1, 1, 4, {1, 2, 3, 4}}, {0, 0, 4, {1, 2, 3, 4}},
  };
  for (const DeleteCase& c : cases) {
    Tab<int> t = Make({1, 2, 3, 4});
    // Delete returns the count that remains: from 2, a request for 100 removes just the last two
    // items and gives 2.
    EXPECT_EQ(t.Delete(c.start, c.n), c.count);
    EXPECT_EQ(Items(t), c.expected);
  }
}

TEST(Tab, ResizeCutsAndZeroCountKeepsMemory) {
  Tab<int> t = Make({1, 2, 3, 4});
  ASSERT_TRUE(t.Resize(2));
  EXPECT_EQ(Items(t), (std::vector<int>{1, 2}));
  ASSERT_TRUE(t.Resize(10));
  EXPECT_EQ(t.Capacity(), 10);
  int* before = t.Addr(0);
  t.ZeroCount();
  EXPECT_EQ(t.Count(), 0);
  EXPECT_EQ(t.Capacity(), 10);
  // Four items fit in the ten slots kept by ZeroCount, so the block must not move.
  t.SetCount(4);
  EXPECT_EQ(t.Addr(0), before);
  ASSERT_TRUE(t.Resize(0));
  EXPECT_EQ(t.Count(), 0);
}

TEST(Tab, CopiesAreIndependent) {
  Tab<double> a;
  const double v[] = {1.5, 2.5};
  a.Append(2, v);
  Tab<double> b = a;
  b[0] = 9.0;
  Tab<double> c;
  c = a;
  // The writes hit different elements: a copy sharing memory with a would show up as a[0] == 9.0
  // or c[1] == 7.0.
  a[1] = 7.0;
  EXPECT_EQ(a[0], 1.5);
  EXPECT_EQ(b[1], 2.5);
  EXPECT_EQ(c[1], 2.5);
  Tab<double> moved = std::move(b);
  EXPECT_EQ(moved[0], 9.0);
  EXPECT_EQ(b.Count(), 0);
}

}  // namespace
