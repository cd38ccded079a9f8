// Saved kernel curves and value types: every kind reads back what it wrote and evaluates identically,
// and damaged records (cut short, negative or huge counts, knots out of order, bad weights or degrees,
// wrong kinds, hostile nesting) fail the load cleanly, leave the object as it was and leave the stream
// readable after the record.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "ZqCurveTestUtil.h"
#include "host/ChunkStream.h"
#include "kernel/ZqCVCurve.h"
#include "kernel/ZqCurveEndId.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqICurves.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "kernel/ZqTrimmedCurve.h"

namespace {

using zqtest::ExpectSameCurve;
using zqtest::LoadFromBytes;
using zqtest::SaveToBytes;

constexpr unsigned short kRecordChunk = 0x5A00;

// The body of a B-spline curve record, field by field, so tests can damage any of them.
struct CurveBody {
  int32_t degree = 2, periodic = 0, rational = 0, nPoles = 3;
  std::vector<double> poles = {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1};
  int32_t nKnots = 6;
  std::vector<double> knots = {0, 0, 0, 1, 1, 1};
  int32_t nFit = 0;
  std::vector<double> fit;

  void Write(ChunkWriter& w) const {
    w.WriteInt32(degree);
    w.WriteInt32(periodic);
    w.WriteInt32(rational);
    w.WriteInt32(nPoles);
    for (double v : poles) w.WriteDouble(v);
    w.WriteInt32(nKnots);
    for (double v : knots) w.WriteDouble(v);
    w.WriteInt32(nFit);
    for (double v : fit) w.WriteDouble(v);
  }
};

// outer 1000 { 0x5A00 { uint32 version; int32 kind; body } } followed by a sibling chunk 77.
std::vector<uint8_t> Record(uint32_t version, int32_t kind, const std::function<void(ChunkWriter&)>& body) {
  ChunkWriter w;
  w.StartChunk(1000);
  w.StartChunk(kRecordChunk);
  w.WriteUInt32(version);
  w.WriteInt32(kind);
  body(w);
  w.FinishChunk();
  w.StartChunk(77);
  w.WriteInt32(1234);
  w.FinishChunk();
  w.FinishChunk();
  return w.TakeBytes();
}

// Loads into object; then checks the sibling chunk after the record is still reachable.
IOResult LoadAndCheckSibling(const std::vector<uint8_t>& bytes, ZqObject& object) {
  ChunkReader r(bytes);
  if (r.EnterChunk() != IOResultOk) return IOResultError;
  const IOResult res = object.Load(&r);
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), 77);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v), IOResultOk);
  EXPECT_EQ(v, 1234);
  return res;
}

TEST(ZqCurvePersist, HandWrittenRecordLoads) {
  ZqCVCurve c;
  ASSERT_EQ(LoadAndCheckSibling(Record(1, 101, [](ChunkWriter& w) { CurveBody().Write(w); }), c), IOResultOk);
  ASSERT_TRUE(c.IsValid());
  EXPECT_EQ(c.NumberOfCV(), 3);
  TqGePoint3d p;
  c.Evaluate(0.5, p);
  zqtest::ExpectNear(p, TqGePoint3d(1, 0.5, 0), 1e-15);
}

TEST(ZqCurvePersist, CVCurveRoundTripKeepsShapeAndFitData) {
  TqArray<TqGePoint3d> pts;
  for (int i = 0; i < 6; ++i) pts.append(TqGePoint3d(i, std::sin(i), 0.5 * i));
  for (int closed : {0, 1}) {
    ZqCurve* out = nullptr;
    ASSERT_EQ(ZqI::CreateCurveFromFitPoints(pts, closed, out), ZqI::eOk);
    std::unique_ptr<ZqCurve> original(out);
    std::unique_ptr<ZqObject> loaded(ZqI::Factory(ZqKind::kCVCurve));
    ASSERT_EQ(LoadFromBytes(SaveToBytes(*original), *loaded), IOResultOk);
    ExpectSameCurve(*ZqCurve::Cast(loaded.get()), *original, 0.0);
    const ZqCVCurve* a = ZqCVCurve::Cast(original.get());
    const ZqCVCurve* b = ZqCVCurve::Cast(loaded.get());
    EXPECT_EQ(b->IsPeriodic(), closed != 0);
    ASSERT_EQ(b->NumberOfFitPoints(), a->NumberOfFitPoints());
    for (int i = 0; i < a->NumberOfFitPoints(); ++i) {
      EXPECT_EQ(b->FitParameter(i), a->FitParameter(i));
      EXPECT_EQ(b->FitPoint(i), a->FitPoint(i));
    }
  }
  const ZqCVCurve circle = zqtest::UnitCircle();
  ZqCVCurve loaded;
  ASSERT_EQ(LoadFromBytes(SaveToBytes(circle), loaded), IOResultOk);
  ExpectSameCurve(loaded, circle, 0.0);
}

TEST(ZqCurvePersist, TrimmedAndGeneralCurvesRoundTrip) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  std::unique_ptr<ZqCurve> trimmed(ZqI::CreateTrimmedCurve(&circle));
  ZqTrimmedCurve* t = ZqTrimmedCurve::Cast(trimmed.get());
  t->AddATrimPoint(ZqCurveTrimPoint(0.8, ZqCurveTrimPoint::kKeepBefore));
  t->AddATrimPoint(ZqCurveTrimPoint(0.3, ZqCurveTrimPoint::kKeepAfter));
  std::unique_ptr<ZqObject> loaded(ZqI::Factory(ZqKind::kTrimmedCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(*trimmed), *loaded), IOResultOk);
  const ZqTrimmedCurve* lt = ZqTrimmedCurve::Cast(loaded.get());
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->NumberOfTrimPoints(), 2);
  EXPECT_EQ(lt->TrimPoint(0), t->TrimPoint(0));
  ExpectSameCurve(*lt, *t, 0.0);

  std::unique_ptr<ZqObject> general(ZqI::Factory(ZqKind::kCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(circle), *general), IOResultOk);
  EXPECT_EQ(general->Kind(), ZqKind::kCurve);
  std::unique_ptr<ZqObject> again(ZqI::Factory(ZqKind::kCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(*general), *again), IOResultOk);
  ExpectSameCurve(*ZqCurve::Cast(again.get()), circle, 0.0);
}

TEST(ZqCurvePersist, EmptyObjectDoesNotSave) {
  ChunkWriter w;
  EXPECT_EQ(ZqCVCurve().Save(&w), IOResultError);
  EXPECT_EQ(zqtest::UnitCircle().Save(nullptr), IOResultError);
}

struct DamagedCase {
  std::string name;
  int32_t kind;
  uint32_t version;
  std::function<void(ChunkWriter&)> body;
};

CurveBody With(const std::function<void(CurveBody&)>& change) {
  CurveBody b;
  change(b);
  return b;
}

std::function<void(ChunkWriter&)> Writes(const CurveBody& b) {
  return [b](ChunkWriter& w) { b.Write(w); };
}

std::vector<DamagedCase> DamagedCurveCases() {
  const double nan = std::nan("");
  std::vector<DamagedCase> cases = {
      {"version 0", 101, 0, Writes(CurveBody())},
      {"future version", 101, 99, Writes(CurveBody())},
      {"surface kind", 201, 1, Writes(CurveBody())},
      {"unknown kind", 4242, 1, Writes(CurveBody())},
      {"degree 0", 101, 1, Writes(With([](CurveBody& b) { b.degree = 0; }))},
      {"degree 26", 101, 1, Writes(With([](CurveBody& b) { b.degree = 26; }))},
      {"degree above poles", 101, 1, Writes(With([](CurveBody& b) { b.degree = 3; }))},
      {"negative degree", 101, 1, Writes(With([](CurveBody& b) { b.degree = -2; }))},
      {"periodic flag 2", 101, 1, Writes(With([](CurveBody& b) { b.periodic = 2; }))},
      {"negative pole count", 101, 1, Writes(With([](CurveBody& b) { b.nPoles = -3; }))},
      {"huge pole count", 101, 1, Writes(With([](CurveBody& b) { b.nPoles = 0x7FFFFFFF; }))},
      {"one pole", 101, 1, Writes(With([](CurveBody& b) { b.nPoles = 1; }))},
      {"pole count past data", 101, 1, Writes(With([](CurveBody& b) { b.nPoles = 4; }))},
      {"zero weight", 101, 1, Writes(With([](CurveBody& b) { b.poles[7] = 0.0; }))},
      {"negative weight", 101, 1, Writes(With([](CurveBody& b) { b.poles[7] = -1.0; }))},
      {"nan coordinate", 101, 1, Writes(With([&](CurveBody& b) { b.poles[4] = nan; }))},
      {"infinite coordinate", 101, 1, Writes(With([](CurveBody& b) { b.poles[5] = HUGE_VAL; }))},
      {"knots out of order", 101, 1, Writes(With([](CurveBody& b) { b.knots = {0, 0, 1, 0.5, 1, 1}; }))},
      {"nan knot", 101, 1, Writes(With([&](CurveBody& b) { b.knots[3] = nan; }))},
      {"empty domain", 101, 1, Writes(With([](CurveBody& b) { b.knots = {1, 1, 1, 1, 1, 1}; }))},
      {"too few knots", 101, 1, Writes(With([](CurveBody& b) { b.nKnots = 5, b.knots.pop_back(); }))},
      {"negative knot count", 101, 1, Writes(With([](CurveBody& b) { b.nKnots = -6; }))},
      {"huge knot count", 101, 1, Writes(With([](CurveBody& b) { b.nKnots = 1 << 30; }))},
      {"negative fit count", 101, 1, Writes(With([](CurveBody& b) { b.nFit = -1; }))},
      {"huge fit count", 101, 1, Writes(With([](CurveBody& b) { b.nFit = 1 << 28; }))},
      {"nan fit point", 101, 1, Writes(With([&](CurveBody& b) {
         b.nFit = 1, b.fit = {0.5, 1, nan, 0};
       }))},
      {"periodic knots too many", 101, 1, Writes(With([](CurveBody& b) {
         b.periodic = 1, b.nKnots = 5, b.knots = {0, 1, 2, 3, 4};
       }))},
      {"periodic end multiplicities differ", 101, 1, Writes(With([](CurveBody& b) {
         b.periodic = 1, b.nKnots = 4, b.knots = {0, 0, 1, 2};
       }))},
      // Consistent counts, but a period of 3 poles cannot carry degree 4.
      {"periodic degree past poles", 101, 1, Writes(With([](CurveBody& b) {
         b.degree = 4, b.periodic = 1, b.nKnots = 4, b.knots = {0, 1, 2, 3};
       }))},
  };
  // The body cut short at every length.
  std::vector<uint8_t> full;
  {
    ChunkWriter w;
    CurveBody().Write(w);
    full = w.TakeBytes();
  }
  for (size_t cut = 0; cut < full.size(); cut += 3) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    cases.push_back({"cut at " + std::to_string(cut), 101, 1, [part](ChunkWriter& w) {
                       if (!part.empty())
                         w.WriteBytes(part.data(), static_cast<unsigned long>(part.size()), nullptr);
                     }});
  }
  return cases;
}

// Records short enough to be gathered and read in one piece and records longer than that: a saved curve
// is its record's fields in order, byte for byte, and the record read back saves to the same bytes; cut
// short anywhere, the long one fails and leaves the curve as it was.
TEST(ZqCurvePersist, RecordsOfEveryLengthAreTheirFieldsInOrder) {
  CurveBody longBody;  // 60 poles of a clamped cubic: past the room a record is gathered in
  longBody.degree = 3;
  longBody.nPoles = 60;
  longBody.poles.clear();
  for (int i = 0; i < 60; ++i)
    longBody.poles.insert(longBody.poles.end(), {0.5 * i, std::sin(i), 0.25 * i, 1});
  longBody.knots = {0, 0, 0, 0};
  for (int i = 1; i < 57; ++i) longBody.knots.push_back(i);
  longBody.knots.insert(longBody.knots.end(), {57, 57, 57, 57});
  longBody.nKnots = static_cast<int32_t>(longBody.knots.size());
  const std::vector<std::pair<const char*, CurveBody>> bodies = {
      {"short", CurveBody()},
      {"rational", With([](CurveBody& b) { b.rational = 1, b.poles[7] = 0.5; })},
      {"periodic", With([](CurveBody& b) {
         b.degree = 3, b.periodic = 1, b.nPoles = 6, b.nKnots = 7, b.knots = {0, 1, 2, 3, 4, 5, 6};
         b.poles = {1, 0, 0, 1, 0.5, 1, 0, 1, -0.5, 1, 0, 1, -1, 0, 0, 1, -0.5, -1, 0, 1, 0.5, -1, 0, 1};
       })},
      {"long", longBody},
  };
  for (const auto& [name, body] : bodies) {
    ChunkWriter w;
    w.StartChunk(1000);
    w.StartChunk(kRecordChunk);
    w.WriteUInt32(1);
    w.WriteInt32(ZqKind::kCVCurve);
    body.Write(w);
    w.FinishChunk();
    w.FinishChunk();
    const std::vector<uint8_t> written = w.TakeBytes();
    ZqCVCurve curve;
    ASSERT_EQ(LoadFromBytes(written, curve), IOResultOk) << name;
    EXPECT_EQ(curve.NumberOfCV(), body.nPoles) << name;
    // Its own writer, not SaveToBytes: the surface tests' helper of that name writes another outer id.
    ChunkWriter again;
    again.StartChunk(1000);
    EXPECT_EQ(curve.Save(&again), IOResultOk) << name;
    again.FinishChunk();
    EXPECT_EQ(again.TakeBytes(), written) << name;
  }
  const ZqCVCurve circle = zqtest::UnitCircle();
  std::vector<uint8_t> full;
  {
    ChunkWriter w;
    longBody.Write(w);
    full = w.TakeBytes();
  }
  for (size_t cut = 0; cut < full.size(); cut += 97) {
    ZqCVCurve target = circle;
    const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    EXPECT_EQ(LoadAndCheckSibling(Record(1, ZqKind::kCVCurve,
                                         [&part](ChunkWriter& w) {
                                           if (!part.empty())
                                             w.WriteBytes(part.data(),
                                                          static_cast<unsigned long>(part.size()), nullptr);
                                         }),
                                  target),
              IOResultError)
        << "cut at " << cut;
    ExpectSameCurve(target, circle, 0.0);
  }
}

TEST(ZqCurvePersist, DamagedCurveRecordsFailAndLeaveCurveUnchanged) {
  const ZqCVCurve circle = zqtest::UnitCircle();
  for (const DamagedCase& c : DamagedCurveCases()) {
    for (int kind : {ZqKind::kCVCurve, ZqKind::kCurve}) {
      std::unique_ptr<ZqObject> target(ZqI::Factory(kind));
      ASSERT_EQ(LoadFromBytes(SaveToBytes(circle), *target), IOResultOk);
      EXPECT_EQ(LoadAndCheckSibling(Record(c.version, c.kind, c.body), *target), IOResultError) << c.name;
      ExpectSameCurve(*ZqCurve::Cast(target.get()), circle, 0.0);
    }
  }
}

// A trimmed record: nested basis (kind + body), int32 n, n x {f64 u; int32 side}.
std::function<void(ChunkWriter&)> TrimmedBody(int32_t basisKind, const CurveBody& basis, int32_t n,
                                              std::vector<std::pair<double, int32_t>> points) {
  return [=](ChunkWriter& w) {
    w.WriteInt32(basisKind);
    basis.Write(w);
    w.WriteInt32(n);
    for (const auto& [u, side] : points) {
      w.WriteDouble(u);
      w.WriteInt32(side);
    }
  };
}

TEST(ZqCurvePersist, DamagedTrimmedRecordsFail) {
  const CurveBody basis;
  // Nesting trimmed records inside each other is refused, however deep.
  auto nested = [basis](ChunkWriter& w) {
    for (int i = 0; i < 50; ++i) w.WriteInt32(ZqKind::kTrimmedCurve);
    w.WriteInt32(ZqKind::kCVCurve);
    basis.Write(w);
    for (int i = 0; i < 51; ++i) w.WriteInt32(0);
  };
  const std::vector<DamagedCase> cases = {
      {"trimmed basis", 108, 1, nested},
      {"surface basis", 108, 1, TrimmedBody(201, basis, 0, {})},
      {"unknown basis", 108, 1, TrimmedBody(999, basis, 0, {})},
      {"damaged basis", 108, 1, TrimmedBody(101, With([](CurveBody& b) { b.poles[3] = 0; }), 0, {})},
      {"negative trim count", 108, 1, TrimmedBody(101, basis, -1, {})},
      {"huge trim count", 108, 1, TrimmedBody(101, basis, 1 << 29, {{0.5, 1}})},
      {"unset side", 108, 1, TrimmedBody(101, basis, 1, {{0.5, 0}})},
      {"side 7", 108, 1, TrimmedBody(101, basis, 1, {{0.5, 7}})},
      {"outside range", 108, 1, TrimmedBody(101, basis, 1, {{5.0, 1}})},
      {"nan parameter", 108, 1, TrimmedBody(101, basis, 1, {{std::nan(""), 1}})},
      {"count past data", 108, 1, TrimmedBody(101, basis, 3, {{0.5, 1}})},
  };
  const ZqCVCurve circle = zqtest::UnitCircle();
  std::unique_ptr<ZqCurve> original(ZqI::CreateTrimmedCurve(&circle));
  ZqTrimmedCurve::Cast(original.get())->AddATrimPoint(ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore));
  for (const DamagedCase& c : cases) {
    std::unique_ptr<ZqObject> target(original->Copy());
    EXPECT_EQ(LoadAndCheckSibling(Record(c.version, c.kind, c.body), *target), IOResultError) << c.name;
    ExpectSameCurve(*ZqCurve::Cast(target.get()), *original, 0.0);
  }
  // The same layout with sound values loads.
  ZqTrimmedCurve ok;
  ASSERT_EQ(LoadAndCheckSibling(Record(1, 108, TrimmedBody(101, basis, 1, {{0.25, 2}})), ok), IOResultOk);
  double a = 0, b = 0;
  ok.ParameterRange(a, b);
  EXPECT_EQ(a, 0.25);
  EXPECT_EQ(b, 1.0);
}

TEST(ZqCurvePersist, MissingOrForeignChunkFails) {
  ZqCVCurve c;
  ChunkWriter w;
  w.StartChunk(1000);
  w.StartChunk(0x1234);
  w.WriteInt32(1);
  w.FinishChunk();
  w.FinishChunk();
  const std::vector<uint8_t> foreign = w.TakeBytes();
  EXPECT_EQ(LoadFromBytes(foreign, c), IOResultError);
  ChunkWriter e;
  e.StartChunk(1000);
  e.FinishChunk();
  const std::vector<uint8_t> empty = e.TakeBytes();
  EXPECT_EQ(LoadFromBytes(empty, c), IOResultError);
  EXPECT_FALSE(c.IsValid());
}

TEST(ZqCurvePersist, ValueTypesRoundTrip) {
  ChunkWriter w;
  w.StartChunk(1000);
  const ZqCurveTrimPoint tp(0.375, ZqCurveTrimPoint::kKeepAfter);
  const ZqCurveEndId end(ZqCurveEndId::kEnd);
  const ZqSurfaceEdgeId edge(ZqSurfaceEdgeId::kVHigh);
  EXPECT_EQ(tp.Save(&w), IOResultOk);
  EXPECT_EQ(end.Save(&w), IOResultOk);
  EXPECT_EQ(edge.Save(&w), IOResultOk);
  w.FinishChunk();
  const std::vector<uint8_t> bytes = w.TakeBytes();
  ChunkReader r(bytes);
  ASSERT_EQ(r.EnterChunk(), IOResultOk);
  ZqCurveTrimPoint tp2;
  ZqCurveEndId end2;
  ZqSurfaceEdgeId edge2;
  EXPECT_EQ(tp2, ZqCurveTrimPoint(0.0, ZqCurveTrimPoint::kUnset));
  EXPECT_TRUE(end2.IsStart());
  EXPECT_TRUE(edge2.IsNone());
  EXPECT_EQ(tp2.Load(&r), IOResultOk);
  EXPECT_EQ(end2.Load(&r), IOResultOk);
  EXPECT_EQ(edge2.Load(&r), IOResultOk);
  EXPECT_EQ(tp2, tp);
  EXPECT_EQ(end2, end);
  EXPECT_EQ(edge2, edge);
  // Nothing left: a further load fails and changes nothing.
  EXPECT_EQ(tp2.Load(&r), IOResultError);
  EXPECT_EQ(tp2, tp);
}

TEST(ZqCurvePersist, DamagedValueTypesFail) {
  struct Case {
    const char* name;
    unsigned short id;
    std::function<void(ChunkWriter&)> body;
  };
  const Case cases[] = {
      {"trim point cut", 0x5A01, [](ChunkWriter& w) { w.WriteDouble(0.5); }},
      {"trim side 3", 0x5A01, [](ChunkWriter& w) { w.WriteDouble(0.5), w.WriteInt32(3); }},
      {"trim nan", 0x5A01, [](ChunkWriter& w) { w.WriteDouble(std::nan("")), w.WriteInt32(1); }},
      {"end 2", 0x5A02, [](ChunkWriter& w) { w.WriteInt32(2), w.WriteInt32(0); }},
      {"end cut", 0x5A02, [](ChunkWriter& w) { w.WriteInt32(1); }},
      {"edge negative", 0x5A03, [](ChunkWriter& w) { w.WriteInt32(-4), w.WriteInt32(0); }},
      {"edge cut", 0x5A03, [](ChunkWriter&) {}},
      {"wrong chunk", 0x5A00, [](ChunkWriter& w) { w.WriteInt32(1), w.WriteInt32(0); }},
  };
  for (const Case& c : cases) {
    ChunkWriter w;
    w.StartChunk(1000);
    w.StartChunk(c.id);
    c.body(w);
    w.FinishChunk();
    w.FinishChunk();
    const std::vector<uint8_t> bytes = w.TakeBytes();
    ZqCurveTrimPoint tp(0.25, ZqCurveTrimPoint::kKeepBefore);
    ZqCurveEndId end(ZqCurveEndId::kEnd);
    ZqSurfaceEdgeId edge(3);
    ChunkReader r(bytes);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    IOResult res = IOResultOk;
    if (c.id == 0x5A01 || c.id == 0x5A00) res = tp.Load(&r);
    if (c.id == 0x5A02) res = end.Load(&r);
    if (c.id == 0x5A03) res = edge.Load(&r);
    EXPECT_EQ(res, IOResultError) << c.name;
    EXPECT_EQ(tp, ZqCurveTrimPoint(0.25, ZqCurveTrimPoint::kKeepBefore)) << c.name;
    EXPECT_TRUE(end.IsEnd()) << c.name;
    EXPECT_EQ(edge.Edge(), 3) << c.name;
  }
}

}  // namespace

namespace {

// Odd but structurally plausible records (any degree against any pole count, repeated knots, periodic
// flags): each either fails to load or loads into a curve that evaluates everywhere in its range.
TEST(ZqCurvePersist, PlausibleRecordsLoadSafelyOrFail) {
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int loaded = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    CurveBody b;
    b.degree = 1 + static_cast<int32_t>(next(6));
    b.periodic = static_cast<int32_t>(next(2));
    b.nPoles = 2 + static_cast<int32_t>(next(6));
    b.rational = 1;  // the weights below are not all 1
    b.poles.clear();
    for (int i = 0; i < b.nPoles; ++i)
      b.poles.insert(b.poles.end(), {double(next(10)), double(next(10)), double(next(10)), 0.5 + next(3)});
    // Around the count each form needs, so that many records are sound.
    b.nKnots = (b.periodic ? b.nPoles + 1 : b.nPoles + b.degree + 1) + static_cast<int32_t>(next(3)) - 1;
    b.knots.clear();
    double k = 0.0;
    for (int i = 0; i < b.nKnots; ++i) {
      if (i > 0 && next(3) != 0) k += 1.0;
      b.knots.push_back(k);
    }
    ZqCVCurve c;
    const std::vector<uint8_t> bytes = Record(1, 101, Writes(b));
    if (LoadAndCheckSibling(bytes, c) != IOResultOk) {
      EXPECT_FALSE(c.IsValid());
      continue;
    }
    ++loaded;
    double a = 0, e = 0;
    ASSERT_EQ(c.ParameterRange(a, e), ZqI::eOk);
    for (double u : zqtest::Samples(a, e, 17)) {
      TqGePoint3d p;
      TqGeVector3d n;
      EXPECT_EQ(c.Evaluate(u, p), ZqI::eOk);
      c.EvaluateNormal(u, n);
    }
  }
  EXPECT_GT(loaded, 150);
}

}  // namespace
