// Interval intersection and the two shared constants.
#include "host/Interval.h"

#include <algorithm>

// Intersection narrows the left operand in place to the later start and the earlier end.
const Interval EmptyTimeInterval(INT_MIN, INT_MIN);
const Interval InfiniteTimeInterval(INT_MIN, INT_MAX);

Interval& Interval::operator&=(const Interval& other) {
  if (Empty() || other.Empty()) {
    SetEmpty();
    return *this;
  }
  const int s = std::max(m_start, other.m_start);
  const int e = std::min(m_end, other.m_end);
  // Touching ends still overlap: [0, 10] and [10, 20] leave [10, 10], while [0, 5] and [8, 9] give
  // 8 > 5, hence empty.
  if (s > e) {
    SetEmpty();
  } else {
    m_start = s;
    m_end = e;
  }
  return *this;
}
