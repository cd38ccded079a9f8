// The span-box projector: spans are pruned by the distance to their control points' box (a lower bound
// of the distance to their piece), the nearest box is searched first so that the bound tightens at
// once, and a span is searched by equally spaced samples whose discrete minima start a Newton iteration
// on g(u) = (C(u) - p) . C'(u), kept inside the samples' bracket by bisection where Newton would leave
// it or the curvature term makes it climb.
#include "kernel/ZqCurveProjector.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kMaxIterations = 60;

double BoxDistance2(const double* p, const double* lo, const double* hi) {
  double d2 = 0.0;
  for (int c = 0; c < 3; ++c) {
    const double d = p[c] < lo[c] ? lo[c] - p[c] : (p[c] > hi[c] ? p[c] - hi[c] : 0.0);
    d2 += d * d;
  }
  return d2;
}

}  // namespace

bool ZqCurveProjector::Bind(const ZqSpanEvaluator::CurveNet& net, double first, double last) {
  m_net = nullptr;
  m_spans.clear();
  m_cache.key.span = -1;
  if (net.pw == nullptr || net.knots == nullptr || net.degree < 1 || !(last > first)) return false;
  const int p = net.degree, n = net.nCtrl;
  for (int s = p; s < n; ++s) {
    SpanBox box;
    box.lo = std::max(net.knots[s], first);
    box.hi = std::min(net.knots[s + 1], last);
    if (!(box.hi > box.lo)) continue;
    std::fill(box.min, box.min + 3, HUGE_VAL);
    std::fill(box.max, box.max + 3, -HUGE_VAL);
    for (int r = s - p; r <= s; ++r) {
      const double* q = net.pw + static_cast<size_t>(r) * 4;
      if (net.rational && !(q[3] > 0.0)) return m_spans.clear(), false;
      const double inv = net.rational ? 1.0 / q[3] : 1.0;
      for (int c = 0; c < 3; ++c) {
        box.min[c] = std::min(box.min[c], q[c] * inv);
        box.max[c] = std::max(box.max[c], q[c] * inv);
      }
    }
    m_spans.push_back(box);
  }
  if (m_spans.empty()) return false;
  m_net = &net;
  m_first = first;
  m_last = last;
  return true;
}

double ZqCurveProjector::Distance2(const double* p, double u, double* derivatives, int order) {
  ZqSpanEvaluator::EvaluateCurve(*m_net, m_cache, u, order, derivatives);
  const double d[3] = {derivatives[0] - p[0], derivatives[1] - p[1], derivatives[2] - p[2]};
  return d[0] * d[0] + d[1] * d[1] + d[2] * d[2];
}

bool ZqCurveProjector::SearchSpan(const SpanBox& span, const double* p, double& u, double& best2) {
  const int intervals = std::max(4, 2 * m_net->degree + 2);
  double t[2 * ZqNurbsMath::kMaxDegree + 3], f[2 * ZqNurbsMath::kMaxDegree + 3], e[9];
  for (int i = 0; i <= intervals; ++i) {
    t[i] = i == intervals ? span.hi : span.lo + (span.hi - span.lo) * i / intervals;
    f[i] = Distance2(p, t[i], e, 0);
  }
  const double tiny =
      1e-15 * std::max(1.0, std::max(std::fabs(m_first), std::fabs(m_last))) + 1e-14 * (m_last - m_first);
  for (int i = 0; i <= intervals; ++i) {
    if ((i > 0 && f[i - 1] < f[i]) || (i < intervals && f[i + 1] < f[i])) continue;
    // A discrete minimum: the piece has a minimum in the bracket of its neighbours.
    double a = t[std::max(i - 1, 0)], b = t[std::min(i + 1, intervals)], x = t[i], fx = f[i];
    bool settled = false;
    for (int iter = 0; iter < kMaxIterations && !settled; ++iter) {
      fx = Distance2(p, x, e, 2);
      const double d[3] = {e[0] - p[0], e[1] - p[1], e[2] - p[2]};
      const double g = d[0] * e[3] + d[1] * e[4] + d[2] * e[5];
      const double h = e[3] * e[3] + e[4] * e[4] + e[5] * e[5] + d[0] * e[6] + d[1] * e[7] + d[2] * e[8];
      if (g > 0.0)
        b = x;
      else if (g < 0.0)
        a = x;
      else
        settled = true;
      if (settled) break;
      double next = h > 0.0 ? x - g / h : 0.5 * (a + b);
      if (!(next > a && next < b)) next = 0.5 * (a + b);
      settled = std::fabs(next - x) <= tiny || b - a <= tiny;
      x = next;
    }
    if (!settled && b - a > tiny) return false;
    // Squeezed onto an end of the bracket that is not the span's: the samples missed the shape.
    if ((x - a <= tiny && a > span.lo && i > 0 && a == t[i - 1]) ||
        (b - x <= tiny && b < span.hi && i < intervals && b == t[i + 1]))
      return false;
    fx = Distance2(p, x, e, 0);
    if (fx < best2) {
      best2 = fx;
      u = x;
    }
  }
  return true;
}

bool ZqCurveProjector::Nearest(const double* p, double& u, double& distance) {
  if (m_net == nullptr) return false;
  double e[3];
  double best2 = Distance2(p, m_first, e, 0);
  u = m_first;
  const double last2 = Distance2(p, m_last, e, 0);
  if (last2 < best2) best2 = last2, u = m_last;
  // The nearest box first, then every box nearer than the best point, nearest first.
  size_t nearest = 0;
  double nearest2 = HUGE_VAL;
  for (size_t k = 0; k < m_spans.size(); ++k) {
    const double d2 = BoxDistance2(p, m_spans[k].min, m_spans[k].max);
    if (d2 < nearest2) nearest2 = d2, nearest = k;
  }
  if (nearest2 < best2 && !SearchSpan(m_spans[nearest], p, u, best2)) return false;
  m_candidates.clear();
  for (size_t k = 0; k < m_spans.size(); ++k) {
    if (k == nearest) continue;
    const double d2 = BoxDistance2(p, m_spans[k].min, m_spans[k].max);
    if (d2 < best2) m_candidates.emplace_back(d2, static_cast<int>(k));
  }
  std::sort(m_candidates.begin(), m_candidates.end());
  for (const auto& [d2, k] : m_candidates) {
    if (!(d2 < best2)) break;
    if (!SearchSpan(m_spans[static_cast<size_t>(k)], p, u, best2)) return false;
  }
  distance = std::sqrt(best2);
  return true;
}
