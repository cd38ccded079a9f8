// The exact swept builders (extrusion, revolution, ruled surface) and the wiggly sheet. Each works on
// plain data: the profile's B-spline record (ZqPersist.h) becomes the U direction of a control net
// whose V direction is built here, checked as saved surfaces are before it becomes the OCCT surface.
// The revolution is The NURBS Book's A8.1: every profile control vertex swept on the rational quadratic
// arcs of its circle about the axis.
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <memory>
#include <vector>

#include "geom/TqGeContext.h"
#include "kernel/ZqCVSurface.h"
#include "kernel/ZqCompatibleCurves.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveSpline.h"
#include "kernel/ZqIDerivedSurfaces.h"
#include "kernel/ZqLoftMath.h"
#include "kernel/ZqNurbsMath.h"
#include "kernel/ZqOcct.h"
#include "kernel/ZqSurfaceOcct.h"

namespace {

using ZqI::eBadInput;
using ZqI::eNoResult;
using ZqI::eOk;
using ZqI::errCode;

constexpr double kTwoPi = 6.283185307179586;
// Angles this close below a full turn are one (360 degrees converted with a short constant arrive as
// 2 pi - 1.7e-10).
constexpr double kFullTurnSlack = 1e-9;
constexpr double kMinAngle = 1e-12;
// Control vertices per direction of the wiggly sheet (48 cubic spans).
constexpr int kWigglyCVs = 51;

bool Finite(const TqGeVector3d& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }
bool Finite(const TqGePoint3d& p) { return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z); }

// The exact B-spline of a curve (shared, never changed); a closed curve started at s first (when s is
// finite), then reversed when asked. False without geometry or when the seam cannot be moved there.
bool PlacedSpline(const ZqCurve& curve, double s, bool reversed, Handle(Geom_BSplineCurve) & bs) {
  const ZqCurve* source = &curve;
  std::unique_ptr<ZqCurve> copy;
  const bool moveSeam = std::isfinite(s) && curve.IsClosed();
  if (moveSeam || reversed) {
    copy.reset(ZqCurve::Cast(curve.Copy()));
    if (!copy) return false;
    if (moveSeam && copy->MakeParameterStart(s) != eOk) return false;
    if (reversed && copy->Reverse() != eOk) return false;
    source = copy.get();
  }
  ZqCurveSpline spline;
  if (!spline.Load(*source)) return false;
  bs = spline.bs;
  return true;
}

// Storage of a net's poles and weights. The surface copies them, so on each thread the storage of one
// build serves the next: a large net then fills pages already mapped instead of faulting in fresh ones
// (the copy alone is the cost OCCT's own conversions pay). A net built while another holds the thread's
// storage, or one larger than kKeptPoles, gets storage of its own, released with it.
class NetStorage {
 public:
  NetStorage(int count, bool rational) {
    // At least one of each, so the views always have an element to start at.
    const size_t n = static_cast<size_t>(std::max(count, 1)), w = rational ? n : 1;
    Kept& kept = Thread();
    m_kept = !kept.busy && count <= kKeptPoles ? &kept : nullptr;
    Kept& use = m_kept != nullptr ? kept : m_own;
    if (m_kept != nullptr) m_kept->busy = true;
    if (use.poles.size() < n) use.poles.resize(n);
    if (use.weights.size() < w) use.weights.resize(w);
    poles = use.poles.data();
    weights = use.weights.data();
  }
  ~NetStorage() {
    if (m_kept != nullptr) m_kept->busy = false;
  }
  NetStorage(const NetStorage&) = delete;
  NetStorage& operator=(const NetStorage&) = delete;

  gp_Pnt* poles = nullptr;
  double* weights = nullptr;

 private:
  static constexpr int kKeptPoles = 1 << 16;
  struct Kept {
    std::vector<gp_Pnt> poles;
    std::vector<double> weights;
    bool busy = false;
  };
  static Kept& Thread() {
    thread_local Kept kept;
    return kept;
  }
  Kept* m_kept = nullptr;
  Kept m_own;
};

// A control net under construction, written straight into the arrays the OCCT surface is made from
// (the surfaces here are large and simple: one pass over the poles, no intermediate record). U comes
// from a curve (or its record); V is built by the caller. The caller sets every pole (and every weight
// of a rational net): the storage may hold an earlier build's values.
struct Net {
  Net(const ZqCurveRecord& u, int nV, int degreeV, std::vector<double> knotsV, bool rational)
      : Net(u.degree, degreeV, u.periodic, rational, u.NumPoles(), nV, u.knots, std::move(knotsV)) {}
  Net(const Geom_BSplineCurve& u, int nV, int degreeV, std::vector<double> knotsV, bool rational)
      : Net(u.Degree(), degreeV, u.IsPeriodic() == Standard_True, rational, u.NbPoles(), nV,
            ZqOcct::FlatKnots(u.Knots(), u.Multiplicities()), std::move(knotsV)) {}
  Net(int degree, int n, const std::vector<double>& knots)
      : Net(degree, degree, false, false, n, n, knots, knots) {}

  void Set(int i, int j, double x, double y, double z, double w) {
    const size_t k = static_cast<size_t>(i) * static_cast<size_t>(nV) + static_cast<size_t>(j);
    storage.poles[k].SetCoord(x, y, z);
    if (rational) storage.weights[k] = w;
  }

  int degreeU, degreeV;
  bool periodicU;
  bool rational;
  int nU, nV;
  std::vector<double> knotsU, knotsV;
  NetStorage storage;
  // Row-major views of the storage (row i holds the V direction of U pole i).
  TColgp_Array2OfPnt poles;
  TColStd_Array2OfReal weights;

 private:
  Net(int degreeU, int degreeV, bool periodicU, bool rational, int nU, int nV, std::vector<double> knotsU,
      std::vector<double> knotsV)
      : degreeU(degreeU),
        degreeV(degreeV),
        periodicU(periodicU),
        rational(rational),
        nU(nU),
        nV(nV),
        knotsU(std::move(knotsU)),
        knotsV(std::move(knotsV)),
        storage(nU * nV, rational),
        poles(storage.poles[0], 1, nU, 1, nV),
        weights(storage.weights[0], 1, rational ? nU : 1, 1, rational ? nV : 1) {}
};

// The CV surface of a net, after the checks every saved surface passes (coordinate range, weights,
// knots); eNoResult when it fails them (made stays null).
errCode Wrap(const Net& net, ZqSurface*& made) {
  const gp_Pnt* poles = net.storage.poles;
  const double* weights = net.rational ? net.storage.weights : nullptr;
  for (int k = 0, count = net.nU * net.nV; k < count; ++k) {
    const gp_XYZ& p = poles[k].XYZ();
    if (!ZqCheckPole(p.X(), p.Y(), p.Z(), weights != nullptr ? weights[k] : 1.0)) return eNoResult;
  }
  if (!ZqCheckKnots(net.degreeU, net.periodicU, net.nU, net.knotsU) ||
      !ZqCheckKnots(net.degreeV, false, net.nV, net.knotsV))
    return eNoResult;
  std::vector<double> ku, kv;
  std::vector<int> mu, mv;
  if (!ZqOcct::UniqueKnots(net.knotsU, net.degreeU, net.periodicU, net.nU, ku, mu) ||
      !ZqOcct::UniqueKnots(net.knotsV, net.degreeV, false, net.nV, kv, mv))
    return eNoResult;
  // Views of the split knots: the surface copies what it is given.
  const TColStd_Array1OfReal knotsU(ku[0], 1, static_cast<int>(ku.size())),
      knotsV(kv[0], 1, static_cast<int>(kv.size()));
  const TColStd_Array1OfInteger multsU(mu[0], 1, static_cast<int>(mu.size())),
      multsV(mv[0], 1, static_cast<int>(mv.size()));
  Handle(Geom_BSplineSurface) bs =
      net.rational ? new Geom_BSplineSurface(net.poles, net.weights, knotsU, knotsV, multsU, multsV,
                                             net.degreeU, net.degreeV, net.periodicU, false)
                   : new Geom_BSplineSurface(net.poles, knotsU, knotsV, multsU, multsV, net.degreeU,
                                             net.degreeV, net.periodicU, false);
  std::unique_ptr<ZqCVSurface> s(new ZqCVSurface());
  ZqSurfaceAccess::SetSurface(*s, bs);
  made = s.release();
  return eOk;
}

template <class Body>
errCode Build(ZqSurface*& out, Body&& body) {
  out = nullptr;
  ZqSurface* made = nullptr;
  const errCode code = ZqOcct::Fence([&]() -> errCode { return body(made); });
  if (code == eOk)
    out = made;
  else
    delete made;
  return code;
}

}  // namespace

namespace ZqI {

namespace {
std::atomic<long> g_derivedSurfaceBuilds{0};
}  // namespace

long DerivedSurfaceBuilds() { return g_derivedSurfaceBuilds.load(std::memory_order_relaxed); }

void CountDerivedSurfaceBuild() { g_derivedSurfaceBuilds.fetch_add(1, std::memory_order_relaxed); }

errCode CreateExtrudeSurface(const TqGeVector3d& vector, const ZqCurve* profile, double s, ZqSurface*& out) {
  CountDerivedSurfaceBuild();
  out = nullptr;
  if (profile == nullptr || !profile->IsValid() || !Finite(vector) || vector.isZeroLength()) return eBadInput;
  return Build(out, [&](ZqSurface*& made) -> errCode {
    Handle(Geom_BSplineCurve) bs;
    if (!PlacedSpline(*profile, s, false, bs)) return eBadInput;
    Net net(*bs, 2, 1, {0.0, 0.0, 1.0, 1.0}, bs->IsRational() == Standard_True);
    const TColgp_Array1OfPnt& poles = bs->Poles();
    const TColStd_Array1OfReal* weights = bs->Weights();
    for (int i = 0; i < net.nU; ++i) {
      const gp_XYZ& p = poles(i + 1).XYZ();
      const double w = weights != nullptr ? (*weights)(i + 1) : 1.0;
      net.Set(i, 0, p.X(), p.Y(), p.Z(), w);
      net.Set(i, 1, p.X() + vector.x, p.Y() + vector.y, p.Z() + vector.z, w);
    }
    return Wrap(net, made);
  });
}

errCode CreateLatheSurface(const ZqCurve* profile, double s, const TqGeRay3d& axis, double startAngle,
                           double angle, ZqSurface*& out) {
  CountDerivedSurfaceBuild();
  out = nullptr;
  TqGeVector3d d = axis.direction();
  const TqGePoint3d a = axis.pointOnLine();
  if (profile == nullptr || !profile->IsValid() || !Finite(d) || !Finite(a) || !std::isfinite(startAngle) ||
      !std::isfinite(angle) || !(std::fabs(angle) > kMinAngle) || !d.normalize())
    return eBadInput;
  const bool full = std::fabs(angle) >= kTwoPi - kFullTurnSlack;
  const double sweep = full ? std::copysign(kTwoPi, angle) : angle;
  return Build(out, [&](ZqSurface*& made) -> errCode {
    Handle(Geom_BSplineCurve) bs;
    if (!PlacedSpline(*profile, s, false, bs)) return eBadInput;
    // One arc per quarter turn or less (A8.1), each a rational quadratic of middle weight cos(half).
    const double turn = std::fabs(sweep);
    const int arcs = turn <= 0.5 * M_PI ? 1 : turn <= M_PI ? 2 : turn <= 1.5 * M_PI ? 3 : 4;
    const double step = sweep / arcs, wMid = std::cos(0.5 * step);
    std::vector<double> knotsV{0.0, 0.0, 0.0};
    for (int k = 1; k < arcs; ++k) knotsV.insert(knotsV.end(), 2, static_cast<double>(k) / arcs);
    knotsV.insert(knotsV.end(), 3, 1.0);
    constexpr int kMaxRing = 9;
    const int nV = 2 * arcs + 1;
    // Cosines and sines of the ring's vertex angles; the middle vertices sit 1 / wMid further out.
    double cs[kMaxRing], sn[kMaxRing];
    for (int j = 0; j < nV; ++j) {
      const double t = startAngle + 0.5 * step * j;
      const double scale = j % 2 == 1 ? 1.0 / wMid : 1.0;
      cs[j] = std::cos(t) * scale;
      sn[j] = std::sin(t) * scale;
    }
    Net net(*bs, nV, 2, std::move(knotsV), true);
    const TColgp_Array1OfPnt& poles = bs->Poles();
    const TColStd_Array1OfReal* weights = bs->Weights();
    // Row i of the net is the ring of profile vertex i.
    gp_Pnt* ring = net.storage.poles;
    double* ringW = net.storage.weights;
    for (int i = 0; i < net.nU; ++i, ring += nV, ringW += nV) {
      const gp_XYZ& p = poles(i + 1).XYZ();
      const double pw = weights != nullptr ? (*weights)(i + 1) : 1.0;
      const TqGeVector3d fromA(p.X() - a.x, p.Y() - a.y, p.Z() - a.z);
      const double h = fromA.dotProduct(d);
      const TqGePoint3d o(a.x + h * d.x, a.y + h * d.y, a.z + h * d.z);
      const TqGeVector3d r(p.X() - o.x, p.Y() - o.y, p.Z() - o.z);
      const TqGeVector3d q = d.crossProduct(r);
      for (int j = 0; j < nV; ++j) {
        const double c = cs[j], sv = sn[j];
        ring[j].SetCoord(o.x + c * r.x + sv * q.x, o.y + c * r.y + sv * q.y, o.z + c * r.z + sv * q.z);
        ringW[j] = j % 2 == 1 ? pw * wMid : pw;
      }
      // A full turn ends on its first row exactly.
      if (full) {
        ring[nV - 1] = ring[0];
        ringW[nV - 1] = ringW[0];
      }
    }
    return Wrap(net, made);
  });
}

errCode CreateRuledSurface(const ZqCurve* from, const ZqCurve* to, int reverseFrom, int reverseTo, double p0,
                           double p1, ZqSurface*& out) {
  CountDerivedSurfaceBuild();
  out = nullptr;
  if (from == nullptr || to == nullptr || !from->IsValid() || !to->IsValid()) return eBadInput;
  return Build(out, [&](ZqSurface*& made) -> errCode {
    ZqCompatible::Curves curves;
    const ZqCurve* inputs[2] = {from, to};
    const double seams[2] = {p0, p1};
    const bool reversed[2] = {reverseFrom != 0, reverseTo != 0};
    for (int k = 0; k < 2; ++k) {
      std::unique_ptr<ZqCurve> placed(ZqCurve::Cast(inputs[k]->Copy()));
      if (!placed) return eBadInput;
      if (std::isfinite(seams[k]) && placed->IsClosed() && placed->MakeParameterStart(seams[k]) != eOk)
        return eBadInput;
      if (reversed[k] && placed->Reverse() != eOk) return eBadInput;
      Handle(Geom_BSplineCurve) bs = ZqCompatible::OpenNormalised(*placed);
      if (bs.IsNull()) return eBadInput;
      curves.push_back(bs);
    }
    if (!ZqCompatible::MakeCompatible(curves)) return eNoResult;
    const ZqCurveRecord a = ZqOcct::ToRecord(curves[0]), b = ZqOcct::ToRecord(curves[1]);
    Net net(a, 2, 1, {0.0, 0.0, 1.0, 1.0}, a.rational || b.rational);
    for (int i = 0; i < net.nU; ++i) {
      const double* p = &a.poles[static_cast<size_t>(i) * 4];
      const double* q = &b.poles[static_cast<size_t>(i) * 4];
      net.Set(i, 0, p[0], p[1], p[2], p[3]);
      net.Set(i, 1, q[0], q[1], q[2], q[3]);
    }
    return Wrap(net, made);
  });
}

errCode CreateWigglySurface(double width, double depth, double wiggle, ZqSurface*& out) {
  CountDerivedSurfaceBuild();
  out = nullptr;
  if (!std::isfinite(width) || !std::isfinite(depth) || !std::isfinite(wiggle)) return eBadInput;
  const double tiny = TqGeContext::gTol.equalPoint;
  if (!(std::fabs(width) > tiny) || !(std::fabs(depth) > tiny)) return eBadInput;
  return Build(out, [&](ZqSurface*& made) -> errCode {
    constexpr int n = kWigglyCVs, degree = 3;
    const std::vector<double> knots = ZqNurbsMath::ClampedUniformKnots(degree, n);
    const std::vector<double> g = ZqLoftMath::Greville(degree, knots, n);
    // The wave's interpolant at the Greville abscissae; x and y are linear, which the Greville
    // abscissae as control vertices reproduce exactly.
    std::vector<double> wave(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) wave[static_cast<size_t>(i)] = std::sin(kTwoPi * g[static_cast<size_t>(i)]);
    if (!ZqLoftMath::SolveCollocation(degree, knots, n, g, wave.data(), 1)) return eNoResult;
    Net net(degree, n, knots);
    for (int i = 0; i < n; ++i)
      for (int j = 0; j < n; ++j)
        net.Set(i, j, width * g[static_cast<size_t>(i)], depth * g[static_cast<size_t>(j)],
                wiggle * wave[static_cast<size_t>(i)] * wave[static_cast<size_t>(j)], 1.0);
    return Wrap(net, made);
  });
}

}  // namespace ZqI
