// ZqCVCurve (kind 101): the kernel's NURBS curve defined by its control vertices, degree, knots and
// closure (open or periodic, rational or not), the template of the model's CV curves. Control vertices
// are edited in bulk (BeginCVMods / SetControlVertexInner / EndCVMods); a curve made by interpolation
// keeps its fit data (the points it passes through and their parameters) until its shape is edited.
#pragma once

#include <utility>
#include <vector>

#include "kernel/ZqCurve.h"

class ZqCVCurve : public ZqCurve {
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
  // Sets the vertices (index, value; indices and values already checked) in one replacement of the
  // curve, dropping the fit data when one of them moved.
  ZqI::errCode ApplyVertices(const std::vector<std::pair<int, ZqControlVertex>>& vertices);

  // Pending vertices of a bulk edit (index, value).
  std::vector<std::pair<int, ZqControlVertex>> m_pending;
  bool m_inMods = false;
  std::vector<double> m_fitParameters;
  std::vector<TqGePoint3d> m_fitPoints;
};
