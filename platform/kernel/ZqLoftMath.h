// The numeric core of the lofts (skinning and curve-network surfaces), as free functions over plain
// arrays: section parameters by averaged chord length, the slopes of the C2 cubic spline through a
// sequence of values, the cubic Hermite pole rows that carry values and slopes, the tridiagonal and
// dense solvers those need, and homogeneous evaluation of a B-spline from its flat knots. No OCCT and no
// kernel objects: ZqILofts.cpp prepares the sections (reversal, seam, degree and knot compatibility)
// and wraps the results. Values are rows of dim doubles (a section is all its homogeneous poles, so
// every pole column is interpolated at once); rational data stays exact by working on (w x, w y, w z, w).
#pragma once

#include <vector>

#include "kernel/ZqExport.h"

namespace ZqLoftMath {

// Averaged chord-length parameters (The NURBS Book Eq. 10.8) of n sections of m homogeneous poles each
// (section k at rows + k * m * 4): per pole column the cartesian chord lengths between consecutive
// sections, normalised, averaged over the columns that have length. closed adds the chord from the
// last section back to the first and answers n + 1 values (the last one closes the period). The values
// run from 0 to 1. False when some step has no length in any column (coincident sections).
KX_KERNEL_API bool AveragedChordParameters(const double* rows, int n, int m, bool closed,
                                           std::vector<double>& params);

// Slopes (first derivatives) at the parameters of the C2 cubic spline through n values of dim doubles
// (values + k * dim), written to slopes (n * dim). Open: params has n increasing values; not-a-knot end
// conditions for n >= 4 (so cubics are reproduced), the interpolating parabola for n = 3, the chord for
// n = 2. Periodic: params has n + 1 values, the last closing the period (n >= 2). False for fewer than
// 2 values, parameters that do not increase, or a singular system.
KX_KERNEL_API bool SplineSlopes(const double* values, int n, int dim, const double* params, bool periodic,
                                double* slopes);

// The cubic Hermite spline through the values with the given slopes, as B-spline pole rows: double knots
// at the parameters, so every value is the curve's point at its parameter and every slope its
// derivative there (C1; C2 where the slopes are those of SplineSlopes). rows receives 2 n rows of dim
// doubles. Open: knots {p0 x4, p1 x2, ..., p(n-2) x2, p(n-1) x4}; periodic (params of n + 1 values): the
// flat knots of one period {p0 x2, ..., pn x2}, pole 0 the one before p0 (the kernel's periodic layout).
KX_KERNEL_API void HermiteRows(const double* values, const double* slopes, int n, int dim,
                               const double* params, bool periodic, std::vector<double>& rows,
                               std::vector<double>& knots);

// Solves the tridiagonal system sub[i] x[i-1] + diag[i] x[i] + sup[i] x[i+1] = rhs[i] (sub[0] and
// sup[n-1] unused) for dim right-hand sides (rhs row-major, n x dim), in place, with partial pivoting.
// The three diagonals are overwritten. False on a singular system.
KX_KERNEL_API bool SolveTridiagonal(std::vector<double>& sub, std::vector<double>& diag,
                                    std::vector<double>& sup, double* rhs, int n, int dim);

// Solves the dense n x n system a (row-major, overwritten) for dim right-hand sides in place, with
// partial pivoting. False on a singular system.
KX_KERNEL_API bool SolveDense(std::vector<double>& a, double* rhs, int n, int dim);

// Solves the collocation system of a B-spline at one parameter per control point, sum_i N_i(t_j) x_i =
// rhs_j, in place for dim right-hand sides (rhs row-major, nCtrl x dim). The parameters must put every
// control point's row within the band (the Greville abscissae do); the matrix is then totally positive
// and banded, so the elimination is banded and needs no pivoting: linear in nCtrl. False when a row
// leaves the band or a pivot vanishes.
KX_KERNEL_API bool SolveCollocation(int degree, const std::vector<double>& knots, int nCtrl,
                                    const std::vector<double>& t, double* rhs, int dim);

// Greville abscissae of the nCtrl control points of a B-spline of the given degree on flat knots.
KX_KERNEL_API std::vector<double> Greville(int degree, const std::vector<double>& knots, int nCtrl);

// The homogeneous point at u of the curve with homogeneous control rows of dim doubles (dim = 4 for
// one curve; a whole section row for a net): out receives dim doubles. With derivative set, the first
// derivative instead.
KX_KERNEL_API void EvaluateRows(int degree, const std::vector<double>& knots, const double* rows, int nCtrl,
                                int dim, double u, bool derivative, double* out);

}  // namespace ZqLoftMath
