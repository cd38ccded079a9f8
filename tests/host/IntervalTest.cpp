// Interval arithmetic: emptiness, containment and intersection.
#include <gtest/gtest.h>

#include "host/Interval.h"

namespace {

// Checks intersection against a table of operands and results, then emptiness and containment,
// treating both ends of an interval as part of it.
struct IntersectCase {
  Interval a, b, expected;
};

TEST(Interval, IntersectionTable) {
  // Because the ends are inclusive, [0, 10] and [10, 12] share the single time 10, while [0, 10]
  // and [11, 20] share nothing and give the empty interval.
  const IntersectCase cases[] = {
      {Interval(0, 10), Interval(5, 20), Interval(5, 10)},
      {Interval(0, 10), Interval(11, 20), EmptyTimeInterval},
      {Interval(0, 10), EmptyTimeInterval, EmptyTimeInterval},
      {InfiniteTimeInterval, Interval(3, 3), Interval(3, 3)},
      {InfiniteTimeInterval, InfiniteTimeInterval, InfiniteTimeInterval},
      {Interval(0, 10), Interval(10, 12), Interval(10, 10)},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.a & c.b, c.expected) << c.a.Start() << ".." << c.a.End() << " & " << c.b.Start() << ".."
                                     << c.b.End();
  }
}

TEST(Interval, EmptinessAndContainment) {
  EXPECT_TRUE(EmptyTimeInterval.Empty());
  // A start after the end makes an interval empty; equal ends still hold one time.
  EXPECT_TRUE(Interval(5, 4).Empty());
  EXPECT_FALSE(Interval(4, 4).Empty());
  EXPECT_FALSE(EmptyTimeInterval.InInterval(INT_MIN));
  EXPECT_TRUE(InfiniteTimeInterval.InInterval(INT_MIN));
  EXPECT_TRUE(InfiniteTimeInterval.InInterval(INT_MAX));
  EXPECT_TRUE(Interval(0, 10).Contains(Interval(2, 3)));
  EXPECT_FALSE(Interval(0, 10).Contains(Interval(2, 11)));
  EXPECT_EQ(Interval(5, 4), EmptyTimeInterval);
}

}  // namespace
