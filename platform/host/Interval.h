// Time and validity intervals. Time is the host's plain integer tick count.
//
// An interval [start, end] is closed. EmptyTimeInterval is (INT_MIN, INT_MIN); any interval with
// start > end is empty too. InfiniteTimeInterval is (INT_MIN, INT_MAX). Intersecting disjoint
// intervals, or anything with an empty one, gives EmptyTimeInterval.
#pragma once

#include <climits>

#include "host/HostExport.h"

class KX_HOST_API Interval {
 public:
  constexpr Interval(int start = INT_MIN, int end = INT_MIN) : m_start(start), m_end(end) {}

  constexpr int Start() const { return m_start; }
  constexpr int End() const { return m_end; }
  void Set(int start, int end) {
    m_start = start;
    m_end = end;
  }
  void SetEmpty() { m_start = m_end = INT_MIN; }
  void SetInfinite() {
    m_start = INT_MIN;
    m_end = INT_MAX;
  }
  // The instant [t, t].
  void SetInstant(int t) { m_start = m_end = t; }

  constexpr bool Empty() const { return (m_start == INT_MIN && m_end == INT_MIN) || m_start > m_end; }
  constexpr bool InInterval(int t) const { return !Empty() && t >= m_start && t <= m_end; }
  // True when every instant of other lies in this interval (an empty other is contained).
  constexpr bool Contains(const Interval& other) const {
    return other.Empty() || (!Empty() && other.m_start >= m_start && other.m_end <= m_end);
  }

  // Inline: every build and validity query of the model intersects intervals, many times a request.
  constexpr Interval& operator&=(const Interval& other) {
    if (Empty() || other.Empty()) {
      m_start = m_end = INT_MIN;
    } else {
      const int s = m_start > other.m_start ? m_start : other.m_start;
      const int e = m_end < other.m_end ? m_end : other.m_end;
      m_start = s > e ? INT_MIN : s;
      m_end = s > e ? INT_MIN : e;
    }
    return *this;
  }
  friend Interval operator&(Interval a, const Interval& b) { return a &= b; }

  constexpr bool operator==(const Interval& o) const {
    return (Empty() && o.Empty()) || (m_start == o.m_start && m_end == o.m_end);
  }
  constexpr bool operator!=(const Interval& o) const { return !(*this == o); }

 private:
  int m_start;
  int m_end;
};

inline constexpr Interval EmptyTimeInterval(INT_MIN, INT_MIN);
inline constexpr Interval InfiniteTimeInterval(INT_MIN, INT_MAX);
