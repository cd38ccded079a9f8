// ZqTrimmedCurve (kind 108): a curve cut by trim points. It keeps its own copy of the basis curve (any
// kernel curve: general, CV, on a surface) and the trim points in the order they were added; the kept
// parameter interval starts as the basis's range and each point narrows it (side 1 keeps the part
// before the point, side 2 the part after). The interval may become empty, which the range reports
// (start >= end); such a curve evaluates nowhere. Parameters are the basis's own: trimming does not
// re-parametrise, and queries inside the interval are answered by the basis.
//
// On a closed basis over [a, b], points that keep "after lo" and "before hi" with hi below lo keep the
// piece through the seam: the interval becomes [lo, hi + (b - a)], and parameters past b are answered
// by the basis one period earlier.
#pragma once

#include <memory>
#include <vector>

#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqExport.h"

class KX_KERNEL_API ZqTrimmedCurve : public ZqCurve {
 public:
  // An empty trimmed curve (no basis; IsValid false) until it is loaded.
  ZqTrimmedCurve();
  // A trimmed curve on a copy of basis, with no trim point yet (IsValid false when basis is empty or
  // cannot be copied).
  explicit ZqTrimmedCurve(const ZqCurve& basis);
  ZqTrimmedCurve(const ZqTrimmedCurve& other);
  ZqTrimmedCurve& operator=(const ZqTrimmedCurve& other);
  ~ZqTrimmedCurve() override;

  // The object as a trimmed curve, or null.
  static ZqTrimmedCurve* Cast(ZqObject* object);
  static const ZqTrimmedCurve* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kTrimmedCurve; }
  ZqObject* Copy() const override;
  bool IsValid() const override;

  // The basis curve (owned by this curve), or null.
  const ZqCurve* Basis() const { return m_basis.get(); }
  // Adds a trim point and narrows the kept interval. A point with an unset side trims nothing: eBadInput
  // and it is not kept. Parameters outside the basis's range are brought onto it.
  ZqI::errCode AddATrimPoint(const ZqCurveTrimPoint& point);
  // Forgets every trim point: the curve is its whole basis again.
  void RemoveAllTrimPoints();
  int NumberOfTrimPoints() const { return static_cast<int>(m_points.size()); }
  // Trim point i in the order added; the neutral point for a bad index.
  ZqCurveTrimPoint TrimPoint(int i) const;
  // Whether the kept interval is empty.
  bool IsEmpty() const;

  ZqI::errCode ParameterRange(double& start, double& end) const override;
  ZqI::errCode Evaluate(double u, TqGePoint3d& point) const override;
  ZqI::errCode EvaluateDerivative(double u, TqGePoint3d& point, TqGeVector3d& tangent) const override;
  ZqI::errCode EvaluateSecondDerivative(double u, TqGePoint3d& point, TqGeVector3d& d1,
                                        TqGeVector3d& d2) const override;
  ZqI::errCode EvaluateNormal(double u, TqGeVector3d& normal) const override;
  bool IsValidParameter(double u) const override;
  ZqI::errCode Transform(const TqGeMatrix3d& m) override;
  // Reverses the basis; the kept interval and the trim points follow (sides swap).
  ZqI::errCode Reverse() override;
  // Only for a curve that is not cut (its basis restarted); eNotSupported otherwise.
  ZqI::errCode MakeParameterStart(double u) override;
  // Closed when the kept piece starts and ends at one point.
  bool IsClosed() const override;
  // Periodic when the basis is and the curve is not cut.
  bool IsPeriodic() const override;
  int Order() const override;
  // The exact piece of the basis's CV form over the kept interval; null when it is empty.
  ZqCVCurve* ToCVCurve() const override;

 protected:
  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  bool AcceptsKind(int kind) const override { return kind == ZqKind::kTrimmedCurve; }
  // Knots cannot be re-spaced under trim parameters: eNotSupported.
  ZqI::errCode RespaceKnots(KnotSpacing spacing) override;

 private:
  // Recomputes [m_lo, m_hi] from the basis range and the trim points.
  void ApplyTrimPoints();
  // Whether the interval is the basis's whole range.
  bool IsUncut() const;
  // Whether the kept piece runs through the seam of a closed basis (its end lies past the basis's).
  bool IsWrapped() const;
  // The basis parameter that answers for u of the kept interval.
  double BasisParameter(double u) const;
  // u brought onto the kept interval (within its slack) for the basis to answer; eNoResult for an empty
  // curve, eOutOfRange outside the interval.
  ZqI::errCode KeptParameter(double u, double& kept) const;

  std::unique_ptr<ZqCurve> m_basis;
  std::vector<ZqCurveTrimPoint> m_points;
  double m_lo = 0.0;
  double m_hi = 0.0;
};
