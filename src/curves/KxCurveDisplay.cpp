// KxCurve: what viewports draw of a curve: the points along its kernel curve, the display poly-line
// made from them and the error poly-line made from the class's error points. Both lines are cached
// with the kernel curve and dropped with it; a display-only change drops just the lines.
#include <memory>

#include "core/KxModel.h"
#include "curves/KxCurve.h"
#include "host/PolyShape.h"
#include "host/Tab.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqICurves.h"

namespace {

Point3 ToPoint3(const TqGePoint3d& p) {
  return Point3(static_cast<float>(p.x), static_cast<float>(p.y), static_cast<float>(p.z));
}

}  // namespace

TqArray<TqGePoint3d>* KxCurve::Tessellate(int t) {
  Interval valid = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, valid);
  if (curve == nullptr) return nullptr;
  const KxZqCurveApprox approx = Model() != nullptr ? Model()->GetZqCurveApprox() : KxZqCurveApprox();
  auto* points = new TqArray<TqGePoint3d>(0, 8);
  Tab<double> parameters;
  // The kernel's code is not looked at: a failed linearisation leaves the list empty.
  if (approx.Plain() == 1) {
    ZqI::LinearizeCurve(curve, parameters, *points);
  } else {
    ZqI::LinearizeCurve(curve, approx.Steps(), approx.Mode(), parameters, *points);
  }
  return points;
}

uint32_t KxCurve::MaterialWord() const {
  return static_cast<uint32_t>(static_cast<uint16_t>(m_materialId - 1)) << 16;
}

void KxCurve::RefreshAt(int t) {
  // A rebuild rather than only dropping the caches: the kernel curve cached for the old interval must
  // not be left null while that interval still claims it.
  if (CachedAt(t)) return;
  Interval valid = InfiniteTimeInterval;
  GetCurve(t, valid);
}

PolyLine* KxCurve::GetPolyLine(int t) {
  RefreshAt(t);
  if (m_polyLine != nullptr) return m_polyLine;
  std::unique_ptr<TqArray<TqGePoint3d>> points(Tessellate(t));
  if (points == nullptr || points->isEmpty()) return nullptr;
  auto line = std::make_unique<PolyLine>();
  int n = points->length();
  Interval valid = InfiniteTimeInterval;
  ZqCurve* curve = GetCurve(t, valid);
  // The kernel repeats the first point at the end of a closed curve; the closed line does not.
  if (curve != nullptr && curve->IsClosed() && n >= 3) {
    line->SetClosed(true);
    --n;
  }
  const uint32_t material = MaterialWord();
  // Sized once: the line is rebuilt whenever the curve moves.
  if (!line->SetNumPts(n, false)) return nullptr;
  for (int i = 0; i < n; ++i) {
    const uint32_t flags = i == 0 || i == n - 1 ? kKxPolyPtEnd : kKxPolyPtInner;
    line->Pt(i) = PolyPt(ToPoint3((*points)[i]), flags, material, 0);
  }
  m_polyLine = line.release();
  return m_polyLine;
}

PolyLine* KxCurve::GetErrorPolyLine(int t) {
  if (m_hasBeenTrimmed != 0) return nullptr;
  RefreshAt(t);
  if (m_errorPolyLine != nullptr) return m_errorPolyLine;
  std::unique_ptr<TqArray<TqGePoint3d>> points(ComputeErrorPoints(t));
  if (points == nullptr) return nullptr;
  auto line = std::make_unique<PolyLine>();
  const uint32_t material = MaterialWord();
  for (int i = 0; i < points->length(); ++i) {
    if (!line->Append(PolyPt(ToPoint3((*points)[i]), kKxPolyPtEnd, material, 0))) return nullptr;
  }
  m_errorPolyLine = line.release();
  return m_errorPolyLine;
}

TqArray<TqGePoint3d>* KxCurve::EndPoints(int t) {
  Interval scratch = InfiniteTimeInterval;
  ZqCurve* g = GetCurve(t, scratch);
  if (g == nullptr) return nullptr;
  double start = 0.0, end = 0.0;
  TqGePoint3d a, b;
  if (g->ParameterRange(start, end) != ZqI::eOk || g->Evaluate(start, a) != ZqI::eOk ||
      g->Evaluate(end, b) != ZqI::eOk) {
    return nullptr;
  }
  auto* points = new TqArray<TqGePoint3d>(0, 8);
  points->append(a);
  points->append(b);
  return points;
}
