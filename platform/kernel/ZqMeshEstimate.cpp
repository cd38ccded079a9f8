// ZqMeshEstimate: one grid evaluation of the surface over the box (points and partials through the
// numeric core's tables), then per interval the subdivisions that the deflection and angle rules ask
// for at its midpoint.
#include "kernel/ZqMeshEstimate.h"

#include <algorithm>
#include <cmath>

#include "kernel/ZqNurbsMath.h"

namespace {

constexpr int kMinIntervals = 8;
constexpr int kMaxIntervals = 64;
// One knot span asks for 4 intervals and is raised to 8 (17 samples); 20 spans ask for 80 and are
// cut to 64 (129 samples).
constexpr int kIntervalsPerSpan = 4;
// Cap of one interval's subdivisions, so that a wild sample cannot overflow the sums.
constexpr double kMaxSubdivisions = 1 << 16;

// Parameters of 2 n + 1 samples over [a, b] (interval ends and midpoints), n from the spans of the
// domain the box overlaps.
std::vector<double> Samples(int degree, const double* knots, int nCtrl, double a, double b) {
  // Repeated knots make spans of no length, which are not counted, nor are spans that only touch
  // the box at an end.
  int spans = 0;
  for (int s = degree; s < nCtrl; ++s)
    if (knots[s] < knots[s + 1] && knots[s + 1] > a && knots[s] < b) ++spans;
  const int n = std::clamp(spans * kIntervalsPerSpan, kMinIntervals, kMaxIntervals);
  std::vector<double> out(static_cast<size_t>(2 * n + 1));
  // Even indices are interval ends and odd ones midpoints; Intervals steps by two and relies on
  // this.
  for (int k = 0; k <= 2 * n; ++k) out[static_cast<size_t>(k)] = a + (b - a) * k / (2.0 * n);
  // Rounding in the formula could miss b slightly, so the last sample is set to it exactly.
  out.back() = b;
  return out;
}

double Distance(const double* a, const double* b) {
  return std::sqrt((a[0] - b[0]) * (a[0] - b[0]) + (a[1] - b[1]) * (a[1] - b[1]) +
                   (a[2] - b[2]) * (a[2] - b[2]));
}

// Angle between two unit normals; 0 when either is missing.
double Turn(const double* a, const double* b) {
  const double la = a[0] * a[0] + a[1] * a[1] + a[2] * a[2];
  const double lb = b[0] * b[0] + b[1] * b[1] + b[2] * b[2];
  // A zero vector marks a missing normal. Without this test its zero dot product would read as a
  // quarter turn.
  if (la == 0.0 || lb == 0.0) return 0.0;
  const double dot = a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
  // Rounding can carry the dot product of unit vectors just past 1, where acos gives NaN.
  return std::acos(std::clamp(dot, -1.0, 1.0));
}

}  // namespace

// The surface is evaluated once here, and later queries with other tolerances reuse the stored
// points and normals. m_valid is assigned only at the end, so an early return leaves it untouched.
ZqMeshEstimate::ZqMeshEstimate(const ZqNetView& net, double u0, double u1, double v0, double v1) {
  using namespace ZqNurbsMath;
  if (net.pw == nullptr || !IsValidKnotVector(net.degU, net.knotsU, net.nU + net.degU + 1, net.nU) ||
      !IsValidKnotVector(net.degV, net.knotsV, net.nV + net.degV + 1, net.nV))
    return;
  // The box is clipped to the knot domain; one that is empty, reversed, NaN or wholly outside
  // fails the check below.
  u0 = std::max(u0, net.knotsU[net.degU]);
  u1 = std::min(u1, net.knotsU[net.nU]);
  v0 = std::max(v0, net.knotsV[net.degV]);
  v1 = std::min(v1, net.knotsV[net.nV]);
  if (!(u0 < u1) || !(v0 < v1)) return;
  const std::vector<double> su = Samples(net.degU, net.knotsU, net.nU, u0, u1);
  const std::vector<double> sv = Samples(net.degV, net.knotsV, net.nV, v0, v1);
  m_countU = static_cast<int>(su.size());
  m_countV = static_cast<int>(sv.size());
  GridBasis bu, bv;
  if (!bu.Build(net.degU, net.knotsU, net.nU + net.degU + 1, net.nU, su.data(), m_countU) ||
      !bv.Build(net.degV, net.knotsV, net.nV + net.degV + 1, net.nV, sv.data(), m_countV))
    return;
  const size_t n = static_cast<size_t>(m_countU) * m_countV;
  m_points.resize(n * 3);
  m_normals.assign(n * 3, 0.0);
  std::vector<double> du(n * 3), dv(n * 3);
  GridEvaluator eval;
  eval.Evaluate(bu, bv, net.pw, net.nU, net.nV, m_points.data(), du.data(), dv.data());
  double lo[3] = {HUGE_VAL, HUGE_VAL, HUGE_VAL}, hi[3] = {-HUGE_VAL, -HUGE_VAL, -HUGE_VAL};
  for (size_t k = 0; k < n; ++k) {
    const double* a = &du[k * 3];
    const double* b = &dv[k * 3];
    const double c[3] = {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
    const double len = std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
    // Where the partials are parallel or one vanishes, as at a pole, the normal stays zero and
    // Turn ignores it.
    if (len > 0.0 && std::isfinite(len))
      for (int d = 0; d < 3; ++d) m_normals[k * 3 + d] = c[d] / len;
    for (int d = 0; d < 3; ++d) {
      lo[d] = std::min(lo[d], m_points[k * 3 + d]);
      hi[d] = std::max(hi[d], m_points[k * 3 + d]);
    }
  }
  m_diagonal = std::sqrt((hi[0] - lo[0]) * (hi[0] - lo[0]) + (hi[1] - lo[1]) * (hi[1] - lo[1]) +
                         (hi[2] - lo[2]) * (hi[2] - lo[2]));
  m_valid = std::isfinite(m_diagonal);
}

// Each interval takes the largest need found on any sample line across it, since a grid divides it
// alike along its whole width. The need starts at 1, so a flat interval still counts once.
double ZqMeshEstimate::Intervals(bool alongU, double chord, double angle) const {
  const int along = alongU ? m_countU : m_countV;
  const int across = alongU ? m_countV : m_countU;
  double total = 0.0;
  for (int i = 0; i + 2 < along; i += 2) {
    double need = 1.0;
    for (int j = 0; j < across; ++j) {
      auto at = [&](int k, bool normal) {
        const int iu = alongU ? k : j;
        const int iv = alongU ? j : k;
        return normal ? Normal(iu, iv) : Point(iu, iv);
      };
      const double* a = at(i, false);
      const double* m = at(i + 1, false);
      const double* b = at(i + 2, false);
      // The surface midpoint's distance from the chord's midpoint stands for the deviation: 0.5
      // against a chord tolerance of 0.125 gives a ratio of 4, hence 2 subdivisions. A tolerance
      // of zero or less switches its rule off.
      const double mid[3] = {(a[0] + b[0]) / 2, (a[1] + b[1]) / 2, (a[2] + b[2]) / 2};
      // The deviation falls with the square of the subdivisions.
      if (chord > 0.0) need = std::max(need, std::ceil(std::sqrt(Distance(m, mid) / chord)));
      if (angle > 0.0) {
        // The two half turns are added, so an S-bend whose end normals agree still counts: 0.3
        // each way against an angle of 0.25 asks for 3.
        const double turn = Turn(at(i, true), at(i + 1, true)) + Turn(at(i + 1, true), at(i + 2, true));
        need = std::max(need, std::ceil(turn / angle));
      }
    }
    // With at most 64 intervals, the cap holds a direction's total to 4194304.
    total += std::isfinite(need) ? std::min(need, kMaxSubdivisions) : kMaxSubdivisions;
  }
  return total;
}

// The grid is the product of both directions' totals with two triangles per cell: 8 by 8 intervals
// needing no subdivision give 128.
double ZqMeshEstimate::Triangles(double chord, double angle) const {
  if (!m_valid) return 0.0;
  return 2.0 * Intervals(true, chord, angle) * Intervals(false, chord, angle);
}
