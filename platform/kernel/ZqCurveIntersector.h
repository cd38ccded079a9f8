// ZqCurveIntersector (private to the kernel): where two curves meet. Candidates come from subdividing
// both curves' Bezier pieces while their control-point boxes overlap, down to pieces that are flat to a
// small fraction of the curves' size; each candidate is refined by a bounded Newton descent on the
// squared distance (second derivatives from the span-cached evaluators, with a step search that keeps
// tangential contacts converging fast). Used by CurveCurveIntersect and by the chamfer and fillet
// builders to find their corner.
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqCurveSpline.h"

struct ZqCurveMeeting {
  double u = 0.0;         // parameter on the first curve
  double v = 0.0;         // parameter on the second curve
  double distance = 0.0;  // between the two curve points
};

class ZqCurveIntersector {
 public:
  // Both curves must stay alive while the intersector is used. tolerance: the largest distance between
  // the two curve points that counts as meeting.
  ZqCurveIntersector(const ZqCurveSpline& a, const ZqCurveSpline& b, double tolerance);

  // Every meeting found (parameters on the ranges, periodic ones folded into their period). Contacts
  // found from several candidates may appear more than once.
  std::vector<ZqCurveMeeting> All();
  // The meeting nearest (seedU, seedV) in parameters measured as fractions of each range (periodic
  // ranges wrap); false when the curves do not meet.
  bool Nearest(double seedU, double seedV, ZqCurveMeeting& meeting);
  // Newton descent from (u, v) alone: the nearest local minimum of the distance; true when it is a
  // meeting.
  bool Refine(double u, double v, ZqCurveMeeting& meeting) const;

 private:
  struct Piece;
  // Parameter pairs near which the curves may meet (flat pieces whose chords come within tolerance).
  std::vector<std::pair<double, double>> Candidates() const;
  void Pieces(const ZqCurveSpline& c, std::vector<Piece>& out, std::vector<double>& pool) const;

  const ZqCurveSpline& m_a;
  const ZqCurveSpline& m_b;
  double m_tolerance;
};
