// ZqCurveProjector (kernel-private, no OCCT): the point of a B-spline curve nearest a given point, for
// builders that project several points onto one curve. Binding boxes every knot span once (the box of
// the control points the span depends on, which holds the span's piece when the weights are positive);
// a query then searches only the spans whose box is nearer than the best point found so far, each by
// samples and a safeguarded Newton step on the derivative of the squared distance. The ends of the range
// are always candidates, and they win ties, so a query answers what a global projection with the ends
// added answers, to rounding. Nothing here owns the curve: the net must outlive the projector.
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqExport.h"
#include "kernel/ZqSpanEvaluator.h"

class KX_KERNEL_API ZqCurveProjector {
 public:
  // Boxes the spans of the net within [first, last] (a periodic curve's opened net on its period).
  // False (every query refused) when the net has no span there or a weight that is not positive.
  bool Bind(const ZqSpanEvaluator::CurveNet& net, double first, double last);

  // The parameter u of the curve point nearest p (x, y, z) and its distance. False when the search did
  // not settle (the projector is unbound, or Newton did not converge): the caller then projects
  // globally.
  bool Nearest(const double* p, double& u, double& distance);

 private:
  struct SpanBox {
    double lo = 0.0, hi = 0.0;
    double min[3] = {0, 0, 0}, max[3] = {0, 0, 0};
  };
  // The nearest point of the span's piece to p when nearer than best2 (squared): u and best2 updated.
  bool SearchSpan(const SpanBox& span, const double* p, double& u, double& best2);
  double Distance2(const double* p, double u, double* derivatives, int order);

  const ZqSpanEvaluator::CurveNet* m_net = nullptr;
  ZqSpanEvaluator::CurveCache m_cache;
  double m_first = 0.0, m_last = 0.0;
  std::vector<SpanBox> m_spans;
  std::vector<std::pair<double, int>> m_candidates;  // per query: (box distance squared, span)
};
