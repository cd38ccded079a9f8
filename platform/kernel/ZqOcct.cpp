// The kernel's seam to OCCT: matrix classification and application, knot conversions and the
// B-spline <-> record conversions used by every kind's persistence.
#include "kernel/ZqOcct.h"

#include <BSplCLib.hxx>
#include <GeomConvert.hxx>
#include <Precision.hxx>
#include <TColStd_Array2OfReal.hxx>
#include <TColgp_Array1OfPnt.hxx>
#include <TColgp_Array1OfPnt2d.hxx>
#include <TColgp_Array2OfPnt.hxx>
#include <algorithm>
#include <cmath>
#include <gp.hxx>

#include "kernel/ZqNurbsMath.h"

namespace {

// Relative tolerance of the similarity test: rounding of a composed rotation stays far below it, any
// deliberate non-uniform scale far above.
constexpr double kSimilarityTol = 1e-10;

bool Finite(const TqGeMatrix3d& m) {
  for (int r = 0; r < 4; ++r)
    for (int c = 0; c < 4; ++c)
      if (!std::isfinite(m(r, c))) return false;
  return true;
}

// Distinct knots and multiplicities of a flat record into values and mults (room for count each),
// checked against the degree and pole count as OCCT's constructors require (they throw otherwise).
// The number of distinct knots, or -1.
int SplitKnotsInto(const double* flat, int count, int degree, bool periodic, int nPoles, double* values,
                   int* mults) {
  if (count < 2 || degree < 1 || degree > kZqMaxDegree || nPoles < 2) return -1;
  int n = 0;
  for (int k = 0; k < count; ++k) {
    if (n > 0 && flat[k] == values[n - 1]) {
      ++mults[n - 1];
    } else {
      values[n] = flat[k];
      mults[n++] = 1;
    }
  }
  if (n < 2) return -1;
  for (int i = 1; i < n; ++i)
    if (!(values[i] > values[i - 1])) return -1;
  for (int i = 1; i + 1 < n; ++i)
    if (mults[i] > degree) return -1;
  int sum = 0;
  for (int i = 0; i < n; ++i) sum += mults[i];
  if (periodic) {
    if (mults[0] != mults[n - 1] || mults[0] > degree) return -1;
    // OCCT extends one period by degree + 1 - m knots on each side, taken from the poles' knots: with
    // fewer poles than that it reads past its knot array.
    if (degree + 1 - mults[0] > nPoles) return -1;
    return sum - mults[n - 1] == nPoles ? n : -1;
  }
  if (mults[0] > degree + 1 || mults[n - 1] > degree + 1) return -1;
  return sum == nPoles + degree + 1 ? n : -1;
}

bool SplitKnots(const std::vector<double>& flat, int degree, bool periodic, int nPoles,
                std::vector<double>& values, std::vector<int>& mults) {
  values.resize(flat.size());
  mults.resize(flat.size());
  const int n = SplitKnotsInto(flat.data(), static_cast<int>(flat.size()), degree, periodic, nPoles,
                               values.data(), mults.data());
  values.resize(static_cast<size_t>(std::max(n, 0)));
  mults.resize(static_cast<size_t>(std::max(n, 0)));
  return n >= 0;
}

// n items on the stack when few, else on the heap: the arrays a record is built from or written from
// live only while OCCT copies them into its curve or the writer copies them out.
template <class T, int N>
class ScratchArray {
 public:
  ScratchArray() = default;
  explicit ScratchArray(size_t n) { Size(n); }
  ScratchArray(const ScratchArray&) = delete;
  ScratchArray& operator=(const ScratchArray&) = delete;
  // Room for n items (what it held is lost when it moves to the heap).
  T* Size(size_t n) {
    if (n > static_cast<size_t>(N)) {
      m_heap.resize(n);
      m_data = m_heap.data();
    }
    return m_data;
  }
  T* Data() { return m_data; }
  T& operator[](size_t i) { return m_data[i]; }

 private:
  T m_local[N];
  std::vector<T> m_heap;
  T* m_data = m_local;
};

// A curve from runs that passed the record checks (ZqCheckPoles, ZqCheckKnots); null when OCCT cannot
// build it (for runs that also pass KnotsFitPoles, only without memory).
Handle(Geom_BSplineCurve)
    CurveFromCheckedRuns(const ZqCurveHead& head, const double* pole, const double* flat) {
  return ZqOcct::FenceValue(Handle(Geom_BSplineCurve)(), [&]() -> Handle(Geom_BSplineCurve) {
    const int n = head.nPoles;
    const size_t count = static_cast<size_t>(head.nKnots);
    ScratchArray<double, 32> values(count);
    ScratchArray<int, 32> mults(count);
    const int distinct = SplitKnotsInto(flat, static_cast<int>(count), head.degree, head.periodic, n,
                                        values.Data(), mults.Data());
    if (distinct < 0) return nullptr;
    ScratchArray<gp_Pnt, 24> points(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double* p = pole + static_cast<size_t>(i) * 4;
      points[static_cast<size_t>(i)].SetCoord(p[0], p[1], p[2]);
    }
    // Views over the scratch arrays: OCCT copies what it keeps.
    const TColgp_Array1OfPnt poles(points[0], 1, n);
    const TColStd_Array1OfReal knots(values[0], 1, distinct);
    const TColStd_Array1OfInteger multiplicities(mults[0], 1, distinct);
    if (!head.rational)
      return new Geom_BSplineCurve(poles, knots, multiplicities, head.degree, head.periodic);
    ScratchArray<double, 24> w(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) w[static_cast<size_t>(i)] = pole[static_cast<size_t>(i) * 4 + 3];
    const TColStd_Array1OfReal weights(w[0], 1, n);
    return new Geom_BSplineCurve(poles, weights, knots, multiplicities, head.degree, head.periodic);
  });
}

// The same from a record that passed ZqCheckCurveRecord.
Handle(Geom_BSplineCurve) CurveFromCheckedRecord(const ZqCurveRecord& rec) {
  ZqCurveHead head;
  head.degree = rec.degree;
  head.periodic = rec.periodic;
  head.rational = rec.rational;
  head.nPoles = rec.NumPoles();
  head.nKnots = static_cast<int32_t>(rec.knots.size());
  return CurveFromCheckedRuns(head, rec.poles.data(), rec.knots.data());
}

// Whether the flat knots of runs that passed the record checks split into multiplicities OCCT accepts
// for the degree and pole count (with those the constructors cannot fail but for memory: the record
// checks already hold the degree to 1..25, two poles or more, weights far above gp::Resolution and
// distinct knots further apart than Epsilon of their magnitude).
bool KnotsFitPoles(const ZqCurveHead& head, const double* flat) {
  const size_t count = static_cast<size_t>(head.nKnots);
  ScratchArray<double, 32> values(count);
  ScratchArray<int, 32> mults(count);
  return SplitKnotsInto(flat, static_cast<int>(count), head.degree, head.periodic, head.nPoles, values.Data(),
                        mults.Data()) >= 0;
}

// How OCCT's rational constructor takes weights (it keeps them only when they are not all one value, by
// a tolerance of Epsilon of a weight): kOneValue when they are identical, kDistinct when some differ by
// far more than any such tolerance, kUndecided between (OCCT's exact tolerance decides).
enum class WeightsForm { kOneValue, kDistinct, kUndecided };

WeightsForm WeightsOf(const double* poles, int n) {
  const double first = poles[3];
  double spread = 0.0, largest = 0.0;
  for (int i = 0; i < n; ++i) {
    const double w = poles[static_cast<size_t>(i) * 4 + 3];
    spread = std::max(spread, std::fabs(w - first));
    largest = std::max(largest, w);
  }
  if (spread == 0.0) return WeightsForm::kOneValue;
  // Some two neighbours then differ by at least spread / (n - 1), far above a few roundings of any weight.
  return spread > 1e-12 * n * largest ? WeightsForm::kDistinct : WeightsForm::kUndecided;
}

}  // namespace

namespace ZqOcct {

gp_Pnt Apply(const TqGeMatrix3d& m, const gp_Pnt& p) {
  TqGePoint3d q = ToGe(p);
  q.transformBy(m);
  return ToGp(q);
}

MatrixForm Classify(const TqGeMatrix3d& m, gp_Trsf* trsf) {
  if (!Finite(m)) return MatrixForm::kInvalid;
  if (m(3, 0) != 0.0 || m(3, 1) != 0.0 || m(3, 2) != 0.0 || m(3, 3) != 1.0) return MatrixForm::kInvalid;
  // The linear part scaled to a largest entry of 1, so the products below neither overflow nor vanish
  // (an overflowed test would pass a huge non-uniform scale to gp_Trsf, which makes it uniform).
  double big = 0.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) big = std::fmax(big, std::fabs(m(r, c)));
  if (!(big > 0.0)) return MatrixForm::kAffine;
  double a[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) a[r][c] = m(r, c) / big;
  double g[3][3];
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) {
      double s = 0.0;
      for (int k = 0; k < 3; ++k) s += a[k][r] * a[k][c];
      g[r][c] = s;
    }
  const double s2 = (g[0][0] + g[1][1] + g[2][2]) / 3.0;
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c)
      if (std::fabs(g[r][c] - (r == c ? s2 : 0.0)) > kSimilarityTol * s2) return MatrixForm::kAffine;
  // gp_Trsf takes the scale from the determinant: it must be a normal double.
  const double det = m(0, 0) * (m(1, 1) * m(2, 2) - m(1, 2) * m(2, 1)) -
                     m(0, 1) * (m(1, 0) * m(2, 2) - m(1, 2) * m(2, 0)) +
                     m(0, 2) * (m(1, 0) * m(2, 1) - m(1, 1) * m(2, 0));
  if (!std::isfinite(det) || !(std::fabs(det) > gp::Resolution())) return MatrixForm::kAffine;
  if (trsf != nullptr)
    trsf->SetValues(m(0, 0), m(0, 1), m(0, 2), m(0, 3), m(1, 0), m(1, 1), m(1, 2), m(1, 3), m(2, 0), m(2, 1),
                    m(2, 2), m(2, 3));
  return MatrixForm::kSimilarity;
}

void MapPoles(const Handle(Geom_BSplineCurve) & curve, const TqGeMatrix3d& m) {
  for (int i = 1; i <= curve->NbPoles(); ++i) curve->SetPole(i, Apply(m, curve->Pole(i)));
}

void MapPoles(const Handle(Geom_BSplineSurface) & surface, const TqGeMatrix3d& m) {
  for (int i = 1; i <= surface->NbUPoles(); ++i)
    for (int j = 1; j <= surface->NbVPoles(); ++j) surface->SetPole(i, j, Apply(m, surface->Pole(i, j)));
}

namespace {

bool FinitePoint(const gp_Pnt& p) { return ZqCheckPole(p.X(), p.Y(), p.Z(), 1.0); }

// Whether every pole is within the coordinate range of a record: a huge scale overflows them, and such
// geometry could not be read back.
bool FinitePoles(const Handle(Geom_BSplineCurve) & curve) {
  for (int i = 1; i <= curve->NbPoles(); ++i)
    if (!FinitePoint(curve->Pole(i))) return false;
  return true;
}

bool FinitePoles(const Handle(Geom_BSplineSurface) & surface) {
  for (int i = 1; i <= surface->NbUPoles(); ++i)
    for (int j = 1; j <= surface->NbVPoles(); ++j)
      if (!FinitePoint(surface->Pole(i, j))) return false;
  return true;
}

// Applies m to a curve or surface in place: similarities through the geometry's own Transform, anything
// else on its B-spline form (toBSpline converts other kinds) with every pole mapped. eOutOfRange when
// the result leaves the double range (the geometry is then unusable: callers work on a copy).
template <class BSpline, class Geometry, class ToBSpline>
ZqI::errCode TransformGeometry(Handle(Geometry) & geometry, const TqGeMatrix3d& m, ToBSpline toBSpline) {
  if (geometry.IsNull()) return ZqI::eNoResult;
  gp_Trsf trsf;
  const MatrixForm form = Classify(m, &trsf);
  if (form == MatrixForm::kInvalid) return ZqI::eBadInput;
  if (form == MatrixForm::kSimilarity) {
    geometry->Transform(trsf);
  } else {
    Handle(BSpline) bs = Handle(BSpline)::DownCast(geometry);
    if (bs.IsNull()) bs = toBSpline(geometry);
    if (bs.IsNull()) return ZqI::eNotSupported;
    MapPoles(bs, m);
    geometry = bs;
  }
  const Handle(BSpline) result = Handle(BSpline)::DownCast(geometry);
  return result.IsNull() || FinitePoles(result) ? ZqI::eOk : ZqI::eOutOfRange;
}

}  // namespace

ZqI::errCode TransformCurve(Handle(Geom_Curve) & curve, const TqGeMatrix3d& m) {
  return TransformGeometry<Geom_BSplineCurve>(
      curve, m, [](const Handle(Geom_Curve) & c) { return GeomConvert::CurveToBSplineCurve(c); });
}

ZqI::errCode TransformSurface(Handle(Geom_Surface) & surface, const TqGeMatrix3d& m) {
  return TransformGeometry<Geom_BSplineSurface>(
      surface, m, [](const Handle(Geom_Surface) & s) { return GeomConvert::SurfaceToBSplineSurface(s); });
}

namespace {

// The number of flat knots of distinct knots with multiplicities (a negative one counts as none).
size_t FlatKnotCount(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults) {
  const int n = std::min(knots.Length(), mults.Length());
  const int* mult = n > 0 ? &mults.First() : nullptr;
  size_t total = 0;
  for (int k = 0; k < n; ++k) total += static_cast<size_t>(std::max(0, mult[k]));
  return total;
}

// The flat knots into out (room for FlatKnotCount of them).
void FillFlatKnots(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults, double* out) {
  const int n = std::min(knots.Length(), mults.Length());
  if (n <= 0) return;
  const double* knot = &knots.First();
  const int* mult = &mults.First();
  for (int k = 0; k < n; ++k) out = std::fill_n(out, std::max(0, mult[k]), knot[k]);
}

}  // namespace

std::vector<double> FlatKnots(const TColStd_Array1OfReal& knots, const TColStd_Array1OfInteger& mults) {
  std::vector<double> flat(FlatKnotCount(knots, mults));
  FillFlatKnots(knots, mults, flat.data());
  return flat;
}

bool UniqueKnots(const std::vector<double>& flat, int degree, bool periodic, int nPoles,
                 std::vector<double>& knots, std::vector<int>& mults) {
  return SplitKnots(flat, degree, periodic, nPoles, knots, mults);
}

bool UniqueKnots(const std::vector<double>& flat, int degree, bool periodic, int nPoles,
                 Handle(TColStd_HArray1OfReal) & knots, Handle(TColStd_HArray1OfInteger) & mults) {
  std::vector<double> values;
  std::vector<int> m;
  if (!SplitKnots(flat, degree, periodic, nPoles, values, m)) return false;
  const int n = static_cast<int>(values.size());
  knots = new TColStd_HArray1OfReal(1, n);
  mults = new TColStd_HArray1OfInteger(1, n);
  for (int i = 0; i < n; ++i) {
    knots->SetValue(i + 1, values[i]);
    mults->SetValue(i + 1, m[i]);
  }
  return true;
}

ZqCurveRecord ToRecord(const Handle(Geom_BSplineCurve) & curve) {
  ZqCurveRecord rec;
  rec.degree = curve->Degree();
  rec.periodic = curve->IsPeriodic();
  rec.rational = curve->IsRational();
  const int n = curve->NbPoles();
  rec.poles.reserve(static_cast<size_t>(n) * 4);
  for (int i = 1; i <= n; ++i) {
    const gp_Pnt p = curve->Pole(i);
    rec.poles.insert(rec.poles.end(), {p.X(), p.Y(), p.Z(), curve->Weight(i)});
  }
  rec.knots = FlatKnots(curve->Knots(), curve->Multiplicities());
  return rec;
}

void SegmentCurve(const Handle(Geom_BSplineCurve) & curve, double a, double b) {
  double tol = Precision::PConfusion();
  for (int i = 2; i <= curve->NbKnots(); ++i)
    tol = std::min(tol, 0.5 * (curve->Knot(i) - curve->Knot(i - 1)));
  curve->Segment(a, b, tol);
}

Handle(Geom_BSplineCurve) CurveFromRecord(const ZqCurveRecord& rec) {
  if (!ZqCheckCurveRecord(rec)) return nullptr;
  return CurveFromCheckedRecord(rec);
}

void WriteCurveBody(ZqWriter& out, const Handle(Geom_BSplineCurve) & curve, const ZqFitRecord& fit) {
  // ToRecord's record, taken from the curve's own arrays into stack runs: no record is built for a save.
  const TColgp_Array1OfPnt& points = curve->Poles();
  const TColStd_Array1OfReal* weights = curve->Weights();  // null when not rational: every weight is 1
  const int n = points.Length();
  ScratchArray<double, 128> poles(4 * static_cast<size_t>(n));
  double* pole = poles.Data();
  // Through the arrays' storage: their element calls check the index each time.
  const gp_Pnt* point = &points.First();
  const double* weight = weights != nullptr ? &weights->First() : nullptr;
  for (int i = 0; i < n; ++i, pole += 4) {
    pole[0] = point[i].X();
    pole[1] = point[i].Y();
    pole[2] = point[i].Z();
    pole[3] = weight != nullptr ? weight[i] : 1.0;
  }
  const bool periodic = curve->IsPeriodic();
  if (!periodic) {
    // An open curve's knot sequence is its flat knots (a periodic one's runs on past its period).
    const TColStd_Array1OfReal& flat = curve->KnotSequence();
    ZqWriteCurveRecord(out, curve->Degree(), false, curve->IsRational(), n, poles.Data(), flat.Length(),
                       &flat(flat.Lower()));
  } else {
    const size_t knotCount = FlatKnotCount(curve->Knots(), curve->Multiplicities());
    ScratchArray<double, 128> knots(knotCount);
    FillFlatKnots(curve->Knots(), curve->Multiplicities(), knots.Data());
    ZqWriteCurveRecord(out, curve->Degree(), true, curve->IsRational(), n, poles.Data(),
                       static_cast<int32_t>(knotCount), knots.Data());
  }
  ZqWriteFitRecord(out, fit);
}

void WriteCurveBody(ZqWriter& out, const ZqCurveBlock& block, const ZqFitRecord& fit) {
  block.Write(out);
  ZqWriteFitRecord(out, fit);
}

std::unique_ptr<ZqCurveBlock> ReadCurveBlock(ZqReader& in, ZqFitRecord& fit) {
  // The runs on the stack for curves of usual sizes, then one block of their size.
  ScratchArray<double, 4 * 24> poles;
  ScratchArray<double, 32> knots;
  ZqCurveHead head;
  const auto poleRoom = [&poles](size_t n) { return poles.Size(n); };
  const auto knotRoom = [&knots](size_t n) { return knots.Size(n); };
  if (!ZqReadCurveRuns(in, head, poleRoom, knotRoom) || !ZqReadFitRecord(in, fit)) return nullptr;
  // The reader checked the runs as it read them; what it leaves to OCCT's constructors (multiplicities
  // against the degree and the pole count) is checked here, so that the block builds when it is used.
  if (!KnotsFitPoles(head, knots.Data())) {
    in.Fail();
    return nullptr;
  }
  // Equal knots are one distinct knot to OCCT, which keeps the first of them (0 and -0 are equal).
  double* flat = knots.Data();
  for (int k = 1; k < head.nKnots; ++k)
    if (flat[k] == flat[k - 1]) flat[k] = flat[k - 1];
  bool savesAsRead = true;
  if (head.rational) {
    const WeightsForm form = WeightsOf(poles.Data(), head.nPoles);
    if (form == WeightsForm::kOneValue) {
      // OCCT drops weights that are all one value: the curve is non-rational and saves weights of 1.
      head.rational = false;
      for (int i = 0; i < head.nPoles; ++i) poles[static_cast<size_t>(i) * 4 + 3] = 1.0;
    } else if (form == WeightsForm::kUndecided) {
      savesAsRead = false;
    }
  }
  return ZqCurveBlock::Make(head, poles.Data(), knots.Data(), savesAsRead);
}

Handle(Geom_BSplineCurve) CurveFromBlock(const ZqCurveBlock& block) {
  return CurveFromCheckedRuns(block.Head(), block.Poles(), block.Knots());
}

ZqCurveRecord ToRecord(const Handle(Geom2d_BSplineCurve) & curve, const std::vector<double>* zs) {
  ZqCurveRecord rec;
  rec.degree = curve->Degree();
  rec.periodic = curve->IsPeriodic();
  rec.rational = curve->IsRational();
  const int n = curve->NbPoles();
  for (int i = 1; i <= n; ++i) {
    const gp_Pnt2d p = curve->Pole(i);
    const double z = zs != nullptr && static_cast<int>(zs->size()) >= i ? (*zs)[i - 1] : 0.0;
    rec.poles.insert(rec.poles.end(), {p.X(), p.Y(), z, curve->Weight(i)});
  }
  rec.knots = FlatKnots(curve->Knots(), curve->Multiplicities());
  return rec;
}

Handle(Geom2d_BSplineCurve) Curve2dFromRecord(const ZqCurveRecord& rec, std::vector<double>* zs) {
  return FenceValue(Handle(Geom2d_BSplineCurve)(), [&]() -> Handle(Geom2d_BSplineCurve) {
    if (!ZqCheckCurveRecord(rec)) return nullptr;
    const int n = rec.NumPoles();
    Handle(TColStd_HArray1OfReal) knots;
    Handle(TColStd_HArray1OfInteger) mults;
    if (!UniqueKnots(rec.knots, rec.degree, rec.periodic, n, knots, mults)) return nullptr;
    TColgp_Array1OfPnt2d poles(1, n);
    TColStd_Array1OfReal weights(1, n);
    std::vector<double> z(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i) {
      const double* p = &rec.poles[static_cast<size_t>(i) * 4];
      poles.SetValue(i + 1, gp_Pnt2d(p[0], p[1]));
      weights.SetValue(i + 1, p[3]);
      z[static_cast<size_t>(i)] = p[2];
    }
    Handle(Geom2d_BSplineCurve) c =
        new Geom2d_BSplineCurve(poles, weights, knots->Array1(), mults->Array1(), rec.degree, rec.periodic);
    if (zs != nullptr) *zs = std::move(z);
    return c;
  });
}

double SurfaceWeight(const Handle(Geom_BSplineSurface) & s, int i, int j) {
  return s->IsURational() || s->IsVRational() ? s->Weight(i, j) : 1.0;
}

ZqSurfaceRecord ToRecord(const Handle(Geom_BSplineSurface) & s) {
  ZqSurfaceRecord rec;
  rec.degreeU = s->UDegree();
  rec.degreeV = s->VDegree();
  rec.periodicU = s->IsUPeriodic();
  rec.periodicV = s->IsVPeriodic();
  rec.rational = s->IsURational() || s->IsVRational();
  rec.nU = s->NbUPoles();
  rec.nV = s->NbVPoles();
  rec.poles.reserve(static_cast<size_t>(rec.nU) * rec.nV * 4);
  for (int i = 1; i <= rec.nU; ++i)
    for (int j = 1; j <= rec.nV; ++j) {
      const gp_Pnt p = s->Pole(i, j);
      rec.poles.insert(rec.poles.end(), {p.X(), p.Y(), p.Z(), SurfaceWeight(s, i, j)});
    }
  rec.knotsU = FlatKnots(s->UKnots(), s->UMultiplicities());
  rec.knotsV = FlatKnots(s->VKnots(), s->VMultiplicities());
  return rec;
}

Handle(Geom_BSplineSurface) SurfaceFromRecord(const ZqSurfaceRecord& rec) {
  return FenceValue(Handle(Geom_BSplineSurface)(), [&]() -> Handle(Geom_BSplineSurface) {
    if (rec.nU < 2 || rec.nV < 2) return nullptr;
    const size_t count = static_cast<size_t>(rec.nU) * static_cast<size_t>(rec.nV);
    if (rec.poles.size() != count * 4 || !ZqCheckPoles(rec.poles, rec.rational)) return nullptr;
    if (!ZqCheckKnots(rec.degreeU, rec.periodicU, rec.nU, rec.knotsU) ||
        !ZqCheckKnots(rec.degreeV, rec.periodicV, rec.nV, rec.knotsV))
      return nullptr;
    std::vector<double> ku, kv;
    std::vector<int> mu, mv;
    if (!UniqueKnots(rec.knotsU, rec.degreeU, rec.periodicU, rec.nU, ku, mu) ||
        !UniqueKnots(rec.knotsV, rec.degreeV, rec.periodicV, rec.nV, kv, mv))
      return nullptr;
    // Views of the split knots: the surface copies what it is given.
    const TColStd_Array1OfReal knotsU(ku[0], 1, static_cast<int>(ku.size())),
        knotsV(kv[0], 1, static_cast<int>(kv.size()));
    const TColStd_Array1OfInteger multsU(mu[0], 1, static_cast<int>(mu.size())),
        multsV(mv[0], 1, static_cast<int>(mv.size()));
    // Views of row-major points made from the record (the surface copies them): each point is written
    // once, not first filled with zeros as an array of its own would be.
    std::vector<gp_Pnt> points;
    points.reserve(count);
    for (size_t k = 0; k < count; ++k)
      points.emplace_back(rec.poles[k * 4], rec.poles[k * 4 + 1], rec.poles[k * 4 + 2]);
    const TColgp_Array2OfPnt poles(points.front(), 1, rec.nU, 1, rec.nV);
    // Every weight of a non-rational record is exactly 1 (checked above): the non-rational surface is
    // the same surface, without the weight scans.
    if (!rec.rational)
      return new Geom_BSplineSurface(poles, knotsU, knotsV, multsU, multsV, rec.degreeU, rec.degreeV,
                                     rec.periodicU, rec.periodicV);
    std::vector<double> w;
    w.reserve(count);
    for (size_t k = 0; k < count; ++k) w.push_back(rec.poles[k * 4 + 3]);
    const TColStd_Array2OfReal weights(w.front(), 1, rec.nU, 1, rec.nV);
    return new Geom_BSplineSurface(poles, weights, knotsU, knotsV, multsU, multsV, rec.degreeU, rec.degreeV,
                                   rec.periodicU, rec.periodicV);
  });
}

}  // namespace ZqOcct
