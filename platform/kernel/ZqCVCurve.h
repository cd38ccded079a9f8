// ZqCVCurve (kind 101): the kernel's NURBS curve defined by its control vertices, degree, knots and
// closure (open or periodic, rational or not), the template of the model's CV curves. Control vertices
// are edited in bulk (BeginCVMods / SetControlVertexInner / EndCVMods); a curve made by interpolation
// keeps its fit data (the points it passes through and their parameters) until its shape is edited.
// Structural edits (degree, inserting and removing vertices, knots, refitting, closing and opening, point
// and tangent edits, extension) are whole-or-nothing: a refused edit answers a non-zero code and leaves
// the curve as it was. None is allowed while a bulk edit is open (eNotSupported).
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqCurve.h"
#include "kernel/ZqExport.h"

class KX_KERNEL_API ZqCVCurve : public ZqCurve {
 public:
  // An empty CV curve (IsValid false) until it is loaded or filled.
  ZqCVCurve();
  // A curve of the given degree on numCV control vertices and numKnots flat knots (open: numCV + degree
  // + 1 values, which make the curve open whatever periodic says; periodic: one period, each knot
  // repeated by its multiplicity). IsValid is false when the data does not make a curve.
  ZqCVCurve(int degree, int numCV, const ZqControlVertex* cvs, int numKnots, const double* knots,
            bool periodic);
  ZqCVCurve(const ZqCVCurve& other);
  ZqCVCurve& operator=(const ZqCVCurve& other);
  ~ZqCVCurve() override;

  // The object as a CV curve, or null.
  static ZqCVCurve* Cast(ZqObject* object);
  static const ZqCVCurve* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kCVCurve; }
  ZqObject* Copy() const override;
  // A copy that shares the OCCT curve instead of copying it: cheaper when one side is only read. Either
  // side behaves as a copy of its own (neither edits the shared curve in place). Null without memory.
  ZqCVCurve* SharingCopy() const;
  // For a caller that keeps making sharing copies of this curve as it edits it: takes copy, a sharing
  // copy of this curve, out of the sharing so that this curve is edited in place again. Until
  // RefillSharingCopy, copy sees this curve's edits and must not be used. False, copy unchanged, when
  // copy no longer shares this curve (either was changed since: an edit of a shared curve replaces it).
  bool ReleaseSharingCopy(ZqCVCurve& copy) const;
  // Makes copy (released by ReleaseSharingCopy) what SharingCopy would answer now, in its own storage.
  // False when that failed: copy is then only fit to be deleted.
  bool RefillSharingCopy(ZqCVCurve& copy) const;

  int Degree() const;
  // Number of distinct control vertices (a periodic curve's wrapped ones not repeated).
  int NumberOfCV() const;
  // Control vertex i (0-based); a default vertex when i is out of range.
  ZqControlVertex ControlVertex(int i) const;
  // The flat knots as NurbsCurveData gives them.
  int NumberOfKnots() const;
  double Knot(int i) const;

  // Starts a bulk edit: SetControlVertexInner then only records, EndCVMods applies everything at once.
  void BeginCVMods();
  // Sets control vertex i (0-based) to cv's position and weight. eOutOfRange for a bad index, eBadInput
  // for a null cv, a non-finite value or a weight not above the smallest normal double (that vertex is
  // left as it was). Outside a bulk edit a refused vertex leaves the whole curve as it was.
  ZqI::errCode SetControlVertexInner(int i, const ZqControlVertex* cv);
  // Applies the recorded vertices and ends the bulk edit. Fit data is dropped when a vertex changed.
  ZqI::errCode EndCVMods();
  // The highest degree the curve can be given with its control vertices: min(count - 1, 25).
  ZqI::errCode SafeToIncreaseDegree(int& maxDegree) const;

  // Gives the curve the degree on the same control vertices (the count is kept, the shape changes; the
  // range is kept). eOutOfRange for a degree outside 1 .. SafeToIncreaseDegree's answer.
  ZqI::errCode ChangeDegree(int degree);
  // Adds exactly one control vertex near u and answers its index (unchanged on failure): a knot goes in
  // at u and the middle one of the vertices that knot insertion would change is the new one; the others
  // keep their positions. eOutOfRange for u outside an open curve's range or at its ends, eNotSupported
  // when u is a knot of full multiplicity (the degree).
  ZqI::errCode InsertCV(double u, int& index);
  // Removes exactly control vertex i (0-based), the others kept, knots made anew. eOutOfRange for a bad
  // i, eNotSupported when fewer than Order() vertices would remain.
  ZqI::errCode RemoveControlPoint(int i);
  // Refines: inserts the knot u once, keeping the shape (one control vertex more; the ones near u move).
  // Errors as InsertCV.
  ZqI::errCode AddKnot(double u);
  // Refits the curve with exactly count control vertices spread evenly along it (least squares through
  // points sampled at chord-length parameters, ends kept on open curves), same degree, closure and range,
  // no longer rational. eOutOfRange for count below Order() or above 100,000.
  ZqI::errCode RedistributeControlPoints(int count);
  // Refits with the fewest control vertices whose fit stays within distance of the curve at every sample.
  // eBadInput for a distance that is not positive, eNoResult when 10,000 vertices do not suffice.
  ZqI::errCode RedistributeControlPoints(double distance);
  // Closes the curve: its control vertices become periodic ones on uniform knots (an open curve whose
  // first and last vertices coincide loses the last). A periodic curve is left as it is (eOk).
  ZqI::errCode ChangeToPeriodic();
  // Opens a periodic curve on the same control vertices (vertex 0 first) with clamped uniform knots; an
  // open curve is left as it is (eOk).
  ZqI::errCode ChangeToOpen();
  // Moves the control vertices acting at u by the least amount so that the curve passes through p with
  // first derivative v there (weights kept). eBadInput for non-finite input or a zero v, eOutOfRange for
  // u outside an open curve's range.
  ZqI::errCode EditCurveByPositionAndTangent(double u, const TqGePoint3d& p, const TqGeVector3d& v);
  // Extends an open curve from the end nearer u (in parameter) to p, continuing it smoothly (every
  // derivative below the degree kept at the join, at most C2 is needed); the old part keeps its points
  // and parameters, the range grows at that end. eNotSupported for periodic curves, eBadInput for a p on
  // that end, eOutOfRange for u off the range.
  ZqI::errCode Extend(double u, const TqGePoint3d& p);

  // Fit data: the points an interpolated curve passes through and their parameters, in order.
  bool HasFitData() const { return !m_fitParameters.empty(); }
  int NumberOfFitPoints() const { return static_cast<int>(m_fitParameters.size()); }
  double FitParameter(int i) const;
  TqGePoint3d FitPoint(int i) const;
  // Replaces the fit data (the two lists must be of one length, else it is cleared).
  void SetFitData(const std::vector<double>& parameters, const std::vector<TqGePoint3d>& points);
  void ClearFitData();

  ZqI::errCode Transform(const TqGeMatrix3d& m) override;
  ZqI::errCode Reverse() override;
  ZqI::errCode MakeParameterStart(double u) override;
  ZqI::errCode NurbsCurveData(int& order, int& rational, int& numCV, TqArray<ZqControlVertex>& cvs,
                              int& numKnots, TqArray<double>& knots) const override;
  ZqCVCurve* ToCVCurve() const override;

 protected:
  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  ZqI::errCode RespaceKnots(KnotSpacing spacing) override;

 private:
  // Sets the vertices (index, value; indices and values already checked) all at once, dropping the fit
  // data when one of them moved: in place on a curve no copy shares, else on a copy swapped in whole.
  ZqI::errCode ApplyVertices(const std::vector<std::pair<int, ZqControlVertex>>& vertices);
  // Runs edit (record in, record out, code) on the curve's record and replaces the curve with the result
  // when it answers eOk and makes a curve; fit data is kept only when keepFit says the shape is unchanged.
  template <class Edit>
  ZqI::errCode EditRecord(bool keepFit, Edit&& edit);

  // Pending vertices of a bulk edit (index, value).
  std::vector<std::pair<int, ZqControlVertex>> m_pending;
  bool m_inMods = false;
  std::vector<double> m_fitParameters;
  std::vector<TqGePoint3d> m_fitPoints;
};
