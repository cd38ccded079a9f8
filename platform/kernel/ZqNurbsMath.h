// The kernel's small numeric core: free functions over plain arrays for the B-spline algorithms we run
// ourselves (knot spans, basis functions and their derivatives, knot vector helpers, rational
// evaluation in homogeneous form) and a grid evaluator that precomputes the basis values of every sample
// once per direction. No OCCT, no kernel classes, and no allocation inside per-point loops: callers pass
// the storage. Knot vectors are flat (every knot repeated by its multiplicity), of length nCtrl + degree
// + 1; control nets are U-major (index i * nV + j) homogeneous 4-vectors (w x, w y, w z, w).
#pragma once

#include <cstddef>
#include <vector>

#include "kernel/ZqExport.h"

namespace ZqNurbsMath {

// Highest degree handled (the kernel refuses higher ones before they reach here). The evaluation
// functions below answer zeros for a degree outside 0..kMaxDegree rather than overrun their work arrays.
constexpr int kMaxDegree = 25;

// Index of the knot span [knots[k], knots[k + 1]) holding u, with degree <= k <= nCtrl - 1; u at or
// beyond the end of the domain answers the last non-empty span, u before it the first.
KX_KERNEL_API int FindSpan(int degree, const double* knots, int nCtrl, double u);

// The degree + 1 non-zero basis functions N[span - degree .. span] at u into basis.
KX_KERNEL_API void BasisFunctions(int span, double u, int degree, const double* knots, double* basis);

// Basis functions and their derivatives up to order nDers (<= degree allowed beyond: higher orders are
// zero) at u: ders[k * (degree + 1) + r] = k-th derivative of N[span - degree + r].
KX_KERNEL_API void BasisFunctionDerivatives(int span, double u, int degree, int nDers, const double* knots,
                                            double* ders);

// True when knots is a usable flat vector for nCtrl control points of the given degree: 1 <= degree <=
// kMaxDegree, nCtrl > degree, count == nCtrl + degree + 1, non-decreasing, no inner multiplicity above
// degree + 1 and a non-empty domain [knots[degree], knots[nCtrl]].
KX_KERNEL_API bool IsValidKnotVector(int degree, const double* knots, int count, int nCtrl);

// Clamped uniform knot vector on [0, 1] for nCtrl control points of the given degree (nCtrl > degree).
KX_KERNEL_API std::vector<double> ClampedUniformKnots(int degree, int nCtrl);

// Splits a flat knot vector into distinct values and their multiplicities (values closer than tol are one).
KX_KERNEL_API void FlatToUnique(const double* knots, int count, double tol, std::vector<double>& values,
                                std::vector<int>& mults);

// The flat knot vector of distinct values and their multiplicities.
KX_KERNEL_API std::vector<double> UniqueToFlat(const std::vector<double>& values,
                                               const std::vector<int>& mults);

// The distinct knot values of the domain [knots[degree], knots[nCtrl]]: the span boundaries, ascending.
KX_KERNEL_API std::vector<double> DomainBreaks(int degree, const double* knots, int nCtrl);

// Sample parameters over the span boundaries: perSpan[k] >= 1 intervals in span k (breaks.size() - 1
// spans), uniform inside each span, both domain ends included, every break exactly once.
KX_KERNEL_API std::vector<double> SpanSamples(const std::vector<double>& breaks,
                                              const std::vector<int>& perSpan);

// Point of a rational curve at u from homogeneous control points pw (nCtrl x 4): out = (x, y, z).
KX_KERNEL_API void CurvePoint(int degree, const double* knots, int nCtrl, const double* pw, double u,
                              double* out);

// Point and first partials of a rational surface at (u, v) from the homogeneous net pw (nU * nV x 4).
// point, du, dv receive 3 doubles each (du, dv may be null).
KX_KERNEL_API void SurfacePointAndPartials(int degU, const double* knotsU, int nU, int degV,
                                           const double* knotsV, int nV, const double* pw, double u, double v,
                                           double* point, double* du, double* dv);

// Turns (x, y, z, w) control points into homogeneous (w x, w y, w z, w), count points in place.
KX_KERNEL_API void ToHomogeneous(double* cv, int count);

// Basis values of one direction at a list of samples, computed once: for sample s its span, the
// degree + 1 basis functions and their first derivatives.
class KX_KERNEL_API GridBasis {
 public:
  // Fills the tables for the given samples (any order; grid order keeps the cache warm). False when the
  // knot vector is not valid.
  bool Build(int degree, const double* knots, int nKnots, int nCtrl, const double* samples, int count);

  int Degree() const { return m_degree; }
  int Count() const { return static_cast<int>(m_span.size()); }
  // First control index of sample s (span - degree).
  int First(int s) const { return m_span[s] - m_degree; }
  const double* Basis(int s) const { return &m_basis[static_cast<std::size_t>(s) * (m_degree + 1)]; }
  const double* Derivative(int s) const { return &m_deriv[static_cast<std::size_t>(s) * (m_degree + 1)]; }

 private:
  int m_degree = 0;
  std::vector<int> m_span;
  std::vector<double> m_basis;
  std::vector<double> m_deriv;
};

// Evaluates a rational surface on the tensor grid of two GridBasis tables: for each U sample the net is
// reduced to one homogeneous row (and its U derivative), then each V sample combines degV + 1 entries of
// that row. Storage is sized once per call, never per point.
class KX_KERNEL_API GridEvaluator {
 public:
  // points, du, dv receive countU * countV * 3 doubles, index (i * countV + j) * 3; du, dv may be null.
  // pw is the homogeneous net (nU * nV x 4) the bases were built for.
  void Evaluate(const GridBasis& bu, const GridBasis& bv, const double* pw, int nU, int nV, double* points,
                double* du, double* dv);
  // The points only of U sample i (row i of the grid) into points (bv.Count() * 3 doubles).
  void EvaluateRow(const GridBasis& bu, const GridBasis& bv, const double* pw, int nV, int i, double* points);

 private:
  std::vector<double> m_row;   // nV x 4: sum over U of N_i(u) Pw_ij
  std::vector<double> m_rowU;  // nV x 4: sum over U of N_i'(u) Pw_ij
};

}  // namespace ZqNurbsMath
