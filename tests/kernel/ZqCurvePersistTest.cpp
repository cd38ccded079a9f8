// Saved kernel curves and value types: every kind reads back what it wrote and evaluates identically, a
// loaded curve answers, saves, copies and edits before it is built as the built curve does,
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

// The chunk id that wraps a saved curve, whatever its kind; the version and kind that follow it
// tell the reader how to take the body. The small value types use ids 0x5A01 to 0x5A03.
constexpr unsigned short kRecordChunk = 0x5A00;

// The body of a B-spline curve record, field by field, so tests can damage any of them.
struct CurveBody {
  // The defaults are a sound quadratic on clamped knots. Each pole is four doubles, x y z and
  // weight, so the poles are (0,0,0), (1,1,0) and (2,0,0), all of weight 1, and 3 + 2 + 1 = 6
  // knots go with them. The counts are fields apart from the vectors, so a test can make a count
  // lie about its data.
  int32_t degree = 2, periodic = 0, rational = 0, nPoles = 3;
  std::vector<double> poles = {0, 0, 0, 1, 1, 1, 0, 1, 2, 0, 0, 1};
  int32_t nKnots = 6;
  std::vector<double> knots = {0, 0, 0, 1, 1, 1};
  int32_t nFit = 0;
  std::vector<double> fit;

  // This order is the stored layout, each count coming just before its data. The loops follow the
  // vectors and not the counts, and weights are written even when the rational flag is 0.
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
  // The callback may write too little or nonsense. The chunk is still closed properly round it, so
  // the damage stays inside the record and the framing remains sound.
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
  // The load expects a reader placed inside the parent chunk, in front of the record, so the outer
  // chunk is entered first.
  if (r.EnterChunk() != IOResultOk) return IOResultError;
  const IOResult res = object.Load(&r);
  // This holds after a failed load as well. A load that stops halfway must still leave the
  // record's chunk, or the next chunk entered would not be 77 and the rest of the stream would be
  // lost.
  EXPECT_EQ(r.EnterChunk(), IOResultOk);
  EXPECT_EQ(r.EnteredChunkId(), 77);
  int32_t v = 0;
  EXPECT_EQ(r.ReadInt32(v), IOResultOk);
  EXPECT_EQ(v, 1234);
  return res;
}

TEST(ZqCurvePersist, HandWrittenRecordLoads) {
  ZqCVCurve c;
  // Version 1 and kind 101 are written out as numbers to pin the stored format. A round trip alone
  // would not notice the writer and the reader changing together.
  ASSERT_EQ(LoadAndCheckSibling(Record(1, 101, [](ChunkWriter& w) { CurveBody().Write(w); }), c), IOResultOk);
  ASSERT_TRUE(c.IsValid());
  EXPECT_EQ(c.NumberOfCV(), 3);
  TqGePoint3d p;
  // At 0.5 the quadratic weighs its poles 1/4, 1/2, 1/4, so x = 1/2 * 1 + 1/4 * 2 = 1 and y = 1/2
  // * 1 = 0.5.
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
    // A tolerance of 0 asks for identical values, since doubles are stored as they are and nothing
    // should be recomputed on the way.
    ExpectSameCurve(*ZqCurve::Cast(loaded.get()), *original, 0.0);
    const ZqCVCurve* a = ZqCVCurve::Cast(original.get());
    const ZqCVCurve* b = ZqCVCurve::Cast(loaded.get());
    EXPECT_EQ(b->IsPeriodic(), closed != 0);
    // Checked with ASSERT because the loop below indexes both curves by the count of the first.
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
  // The later trim is added first. The order in which the curve holds its points is not assumed:
  // the loaded point 0 is compared with the original's point 0, not with a fixed value.
  t->AddATrimPoint(ZqCurveTrimPoint(0.8, ZqCurveTrimPoint::kKeepBefore));
  t->AddATrimPoint(ZqCurveTrimPoint(0.3, ZqCurveTrimPoint::kKeepAfter));
  std::unique_ptr<ZqObject> loaded(ZqI::Factory(ZqKind::kTrimmedCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(*trimmed), *loaded), IOResultOk);
  const ZqTrimmedCurve* lt = ZqTrimmedCurve::Cast(loaded.get());
  ASSERT_NE(lt, nullptr);
  EXPECT_EQ(lt->NumberOfTrimPoints(), 2);
  EXPECT_EQ(lt->TrimPoint(0), t->TrimPoint(0));
  ExpectSameCurve(*lt, *t, 0.0);

  // A general curve accepts the record of a B-spline curve and keeps its own kind. Its own save
  // must then read back into another general curve with the same shape.
  std::unique_ptr<ZqObject> general(ZqI::Factory(ZqKind::kCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(circle), *general), IOResultOk);
  EXPECT_EQ(general->Kind(), ZqKind::kCurve);
  std::unique_ptr<ZqObject> again(ZqI::Factory(ZqKind::kCurve));
  ASSERT_EQ(LoadFromBytes(SaveToBytes(*general), *again), IOResultOk);
  ExpectSameCurve(*ZqCurve::Cast(again.get()), circle, 0.0);
}

TEST(ZqCurvePersist, EmptyObjectDoesNotSave) {
  ChunkWriter w;
  // An object without geometry has nothing to write and must report an error, as must a sound
  // curve given no writer.
  EXPECT_EQ(ZqCVCurve().Save(&w), IOResultError);
  EXPECT_EQ(zqtest::UnitCircle().Save(nullptr), IOResultError);
}

// Version and kind go into the record's header and the function writes what follows, so a case can
// damage any of the three. The name appears only in failure messages.
struct DamagedCase {
  std::string name;
  int32_t kind;
  uint32_t version;
  std::function<void(ChunkWriter&)> body;
};

// n poles along a zigzag, every weight 1.
std::vector<double> UnitWeightPoles(int n) {
  std::vector<double> poles;
  // Four doubles a pole, so pole 3 is 3, 1, 0.75, 1. The count is free, which lets a case change
  // its knots and still have matching poles.
  for (int i = 0; i < n; ++i) poles.insert(poles.end(), {double(i), double(i % 2), 0.25 * i, 1});
  return poles;
}

// Starting from the sound default keeps each case down to the change it names.
CurveBody With(const std::function<void(CurveBody&)>& change) {
  CurveBody b;
  change(b);
  return b;
}

std::function<void(ChunkWriter&)> Writes(const CurveBody& b) {
  // The body is captured by value because callers pass temporaries, while the returned function
  // runs later, when the record is written.
  return [b](ChunkWriter& w) { b.Write(w); };
}

std::vector<DamagedCase> DamagedCurveCases() {
  // The lambdas that capture this by reference run at once inside With, and only the finished body
  // is kept, so nothing refers to it after this function returns.
  const double nan = std::nan("");
  // Each record must be refused on its contents alone. With 3 poles the highest degree is 2, and
  // OCCT allows none above 25. A pole count of 4 makes the reader take the knot count and the
  // first knots as a fourth pole, so what it then reads as the knot count is out of step. The huge
  // counts must be refused although almost no data follows them.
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
         // A fit entry is four doubles, the parameter and then x, y, z; here y is not a number.
         b.nFit = 1, b.fit = {0.5, 1, nan, 0};
       }))},
      {"periodic knots too many", 101, 1, Writes(With([](CurveBody& b) {
         // A periodic curve stores one period: with single knots, 3 poles take 4 knots, so 5 is
         // one too many.
         b.periodic = 1, b.nKnots = 5, b.knots = {0, 1, 2, 3, 4};
       }))},
      {"periodic end multiplicities differ", 101, 1, Writes(With([](CurveBody& b) {
         // The first and last knot of a period are the same knot seen twice, so they must repeat
         // equally often. Here 0 occurs twice and 2 once.
         b.periodic = 1, b.nKnots = 4, b.knots = {0, 0, 1, 2};
       }))},
      // Consistent counts, but a period of 3 poles cannot carry degree 4.
      {"periodic degree past poles", 101, 1, Writes(With([](CurveBody& b) {
         b.degree = 4, b.periodic = 1, b.nKnots = 4, b.knots = {0, 1, 2, 3};
       }))},
      // Counts that fit, multiplicities OCCT refuses: the load fails, not the curve's first use.
      {"interior multiplicity above degree", 101, 1, Writes(With([](CurveBody& b) {
         // The count is right, 6 + 2 + 1 = 9, but 0.5 occurs three times and an interior knot of a
         // quadratic may occur at most twice.
         b.nPoles = 6, b.poles = UnitWeightPoles(6), b.nKnots = 9,
         b.knots = {0, 0, 0, 0.5, 0.5, 0.5, 1, 1, 1};
       }))},
      {"end multiplicity above order", 101, 1, Writes(With([](CurveBody& b) {
         // Again the count fits, 4 + 2 + 1 = 7, but 0 occurs four times where order 3 allows
         // three.
         b.nPoles = 4, b.poles = UnitWeightPoles(4), b.nKnots = 7, b.knots = {0, 0, 0, 0, 1, 1, 1};
       }))},
      {"periodic interior multiplicity above degree", 101, 1, Writes(With([](CurveBody& b) {
         // 4 poles and 5 knots agree, but the knot 1 occurs three times at degree 2.
         b.periodic = 1, b.nPoles = 4, b.poles = UnitWeightPoles(4), b.nKnots = 5, b.knots = {0, 1, 1, 1, 2};
       }))},
      {"periodic pole count off the knots", 101, 1, Writes(With([](CurveBody& b) {
         // 5 knots span 4 intervals and so call for 4 poles, one fewer than are given.
         b.periodic = 1, b.nPoles = 5, b.poles = UnitWeightPoles(5), b.nKnots = 5, b.knots = {0, 1, 2, 3, 4};
       }))},
  };
  // The body cut short at every length.
  std::vector<uint8_t> full;
  {
    ChunkWriter w;
    CurveBody().Write(w);
    full = w.TakeBytes();
  }
  // The default body is 16 + 96 + 4 + 48 + 4 = 168 bytes. Steps of 3 never settle on field
  // boundaries, so the cuts fall between fields and also inside 4-byte and 8-byte ones. The loop
  // stops before the full length, so every one of these bodies really is short.
  for (size_t cut = 0; cut < full.size(); cut += 3) {
    std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<long>(cut));
    // The part is captured by value, since it goes out of scope at the end of this turn of the
    // loop.
    cases.push_back({"cut at " + std::to_string(cut), 101, 1, [part](ChunkWriter& w) {
                       // At cut 0 the vector is empty and its data pointer may be null, so nothing
                       // is written and the record ends after its header.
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
  // 60 poles of degree 3 need 64 knots: four zeros, 1 to 56, and four of 57.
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
  // The bodies differ in what a save must restore besides length: the rational flag and an uneven
  // weight, the one-period knots of a periodic curve, and many poles.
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
    // Written by hand without the sibling chunk, because the saved bytes are compared with these
    // as a whole.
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
    // A save writes the record's own chunk only, so the outer chunk has to be supplied here for
    // the two byte strings to match.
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
  // The long body is 16 + 1920 + 4 + 512 + 4 = 2456 bytes, which gives 26 cuts from 0 to 2425. The
  // odd step moves the cut through the fields, so some fall within a double.
  for (size_t cut = 0; cut < full.size(); cut += 97) {
    // The target starts as a valid circle, so any field taken over before the failure would show
    // in the comparison below.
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
    // The same records go into both kinds of target, as a general curve also reads B-spline
    // records and must refuse the same damage.
    for (int kind : {ZqKind::kCVCurve, ZqKind::kCurve}) {
      std::unique_ptr<ZqObject> target(ZqI::Factory(kind));
      // The target is first loaded with the circle. Checking an unchanged shape needs a shape to
      // begin with, and an empty object could not show a partial load.
      ASSERT_EQ(LoadFromBytes(SaveToBytes(circle), *target), IOResultOk);
      EXPECT_EQ(LoadAndCheckSibling(Record(c.version, c.kind, c.body), *target), IOResultError) << c.name;
      ExpectSameCurve(*ZqCurve::Cast(target.get()), circle, 0.0);
    }
  }
}

// A trimmed record: nested basis (kind + body), int32 n, n x {f64 u; int32 side}.
std::function<void(ChunkWriter&)> TrimmedBody(int32_t basisKind, const CurveBody& basis, int32_t n,
                                              std::vector<std::pair<double, int32_t>> points) {
  // Everything is copied into the function, since it runs after the arguments are gone. The count
  // n is passed apart from the points, so that a case can promise more points than it writes.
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
    // The header already says trimmed, and 50 more trimmed kinds follow before the real basis.
    // That makes 51 trimmed layers, hence 51 empty trim lists at the end. The layout is complete,
    // so it is the nesting that must be refused and not missing data.
    for (int i = 0; i < 50; ++i) w.WriteInt32(ZqKind::kTrimmedCurve);
    w.WriteInt32(ZqKind::kCVCurve);
    basis.Write(w);
    for (int i = 0; i < 51; ++i) w.WriteInt32(0);
  };
  // The basis runs from 0 to 1, so 5.0 lies outside it. Sides 1 and 2 are the ones that name a
  // kept side; 0 is the unset value and 7 is no side at all. A weight of 0 in the basis must fail
  // the trimmed record as it would fail a plain one.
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
  // The original carries a trim, so a failed load that dropped or replaced the trim list would
  // change the curve's range and be noticed.
  ZqTrimmedCurve::Cast(original.get())->AddATrimPoint(ZqCurveTrimPoint(0.5, ZqCurveTrimPoint::kKeepBefore));
  for (const DamagedCase& c : cases) {
    std::unique_ptr<ZqObject> target(original->Copy());
    EXPECT_EQ(LoadAndCheckSibling(Record(c.version, c.kind, c.body), *target), IOResultError) << c.name;
    ExpectSameCurve(*ZqCurve::Cast(target.get()), *original, 0.0);
  }
  // The same layout with sound values loads.
  ZqTrimmedCurve ok;
  // Side 2 keeps what lies after the trim, so a trim at 0.25 on the range 0 to 1 leaves 0.25 to 1.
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
  // An id that the curve does not know, with readable content. The load must go by the id and not
  // try the content.
  w.StartChunk(0x1234);
  w.WriteInt32(1);
  w.FinishChunk();
  w.FinishChunk();
  const std::vector<uint8_t> foreign = w.TakeBytes();
  EXPECT_EQ(LoadFromBytes(foreign, c), IOResultError);
  // Here the parent chunk has no child at all, so there is nothing to enter.
  ChunkWriter e;
  e.StartChunk(1000);
  e.FinishChunk();
  const std::vector<uint8_t> empty = e.TakeBytes();
  EXPECT_EQ(LoadFromBytes(empty, c), IOResultError);
  // The same object took both failed loads and must still be empty.
  EXPECT_FALSE(c.IsValid());
}

TEST(ZqCurvePersist, ValueTypesRoundTrip) {
  ChunkWriter w;
  w.StartChunk(1000);
  // Each saved value differs from what a default-constructed object holds, so a load that did
  // nothing could not pass. The defaults are checked below before loading.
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
  // The three values are read in the order they were saved, each taking its own chunk from the
  // shared reader.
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
    // The id decides which type is asked to load, further down.
    unsigned short id;
    std::function<void(ChunkWriter&)> body;
  };
  // A trim point is a double and an int32; an end or an edge is two int32. The cut cases stop
  // before the last field. Side 3 and end 2 are just past the accepted values, and the wrong chunk
  // case presents a curve record's id to a trim point.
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
    // All three objects hold values that are not their defaults, so a reset on failure shows up
    // just as a partial load does.
    ZqCurveTrimPoint tp(0.25, ZqCurveTrimPoint::kKeepBefore);
    ZqCurveEndId end(ZqCurveEndId::kEnd);
    ZqSurfaceEdgeId edge(3);
    ChunkReader r(bytes);
    ASSERT_EQ(r.EnterChunk(), IOResultOk);
    IOResult res = IOResultOk;
    // One object loads in each case. Checking all three afterwards is harmless, since the other
    // two were not touched.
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
  // A fixed seed gives the same records on each run, so a failing trial can be repeated.
  uint32_t seed = 12345;
  auto next = [&seed](uint32_t n) {
    // The multiplication wraps modulo 2^32, which is well defined for unsigned values. The low 8
    // bits are dropped because the low bits of such a generator repeat after short periods.
    seed = seed * 1664525u + 1013904223u;
    return (seed >> 8) % n;
  };
  int loaded = 0;
  for (int trial = 0; trial < 2000; ++trial) {
    CurveBody b;
    // Degrees run from 1 to 6 and pole counts from 2 to 7, chosen independently, so some degrees
    // are too high for their poles and must be refused.
    b.degree = 1 + static_cast<int32_t>(next(6));
    b.periodic = static_cast<int32_t>(next(2));
    b.nPoles = 2 + static_cast<int32_t>(next(6));
    b.rational = 1;  // the weights below are not all 1
    b.poles.clear();
    // The weights are 0.5, 1.5 or 2.5, so they are positive and never the reason for a refusal.
    for (int i = 0; i < b.nPoles; ++i)
      b.poles.insert(b.poles.end(), {double(next(10)), double(next(10)), double(next(10)), 0.5 + next(3)});
    // Around the count each form needs, so that many records are sound.
    b.nKnots = (b.periodic ? b.nPoles + 1 : b.nPoles + b.degree + 1) + static_cast<int32_t>(next(3)) - 1;
    b.knots.clear();
    double k = 0.0;
    for (int i = 0; i < b.nKnots; ++i) {
      // The first knot is 0; each later one rises by 1 about twice in three and otherwise repeats.
      // The knots never decrease, so refusals come from multiplicity, degree, count or an empty
      // range and not from order.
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
    // Saved before anything builds it, and again once built: the same bytes.
    const std::vector<uint8_t> unbuilt = SaveToBytes(c);
    double a = 0, e = 0;
    ASSERT_EQ(c.ParameterRange(a, e), ZqI::eOk);
    EXPECT_EQ(SaveToBytes(c), unbuilt);
    // The samples span the whole range, so a record that loaded but could not be evaluated
    // somewhere in it would be caught.
    for (double u : zqtest::Samples(a, e, 17)) {
      TqGePoint3d p;
      TqGeVector3d n;
      EXPECT_EQ(c.Evaluate(u, p), ZqI::eOk);
      // The result is not checked, because a straight or degenerate stretch may have no normal.
      // The call only has to return.
      c.EvaluateNormal(u, n);
    }
  }
  // Without this bound the test would also pass if every record were refused. At least 151 of the
  // 2000 must load and be evaluated.
  EXPECT_GT(loaded, 150);
}

}  // namespace

// A loaded curve builds its OCCT curve only when first used. Before that it answers its counts, degree,
// closure and save from the record it read; each must be what the built curve answers, and what the
// curve built at once from the same values answers: OCCT drops a rational record's weights when they are
// all one value, and keeps the first of equal knots (0 and -0).
namespace {

// One saved body that is both loaded and built directly, so the two can be compared.
struct UnbuiltCase {
  const char* name;
  CurveBody body;
  // The point at u = 0.5 where known (the default poles), else NaN.
  TqGePoint3d half;
  // Used only with a known half point. Most cases allow 1e-15; weights 1e-11 apart move the point
  // by a like amount and need a wider margin.
  double tol;
};

// Weight i goes to slot 4i + 3 of the default poles, so at most three weights may be given. The
// rational flag is set whatever the weights are, which allows a flagged curve with equal weights.
CurveBody Weighted(std::vector<double> weights) {
  return With([&](CurveBody& b) {
    b.rational = 1;
    for (size_t i = 0; i < weights.size(); ++i) b.poles[i * 4 + 3] = weights[i];
  });
}

CurveBody PeriodicCubic(bool rational) {
  return With([&](CurveBody& b) {
    b.degree = 3, b.periodic = 1, b.rational = rational ? 1 : 0, b.nPoles = 6, b.nKnots = 7;
    b.knots = {0, 1, 2, 3, 4, 5, 6};
    b.poles = {1, 0, 0, 1, 0.5, 1, 0, 1, -0.5, 1, 0, 1, -1, 0, 0, 1, -0.5, -1, 0, 1, 0.5, -1, 0, 1};
    // Slots 7 and 19 are the weights of poles 1 and 4, since 1 * 4 + 3 = 7 and 4 * 4 + 3 = 19.
    if (rational) b.poles[7] = 2.5, b.poles[19] = 0.5;
  });
}

// Open, rational, longer than the stack runs a record is read into.
CurveBody LongRational() {
  // 40 poles of degree 3 need 44 knots: four zeros, 1 to 36, and four of 37. The weights cycle
  // through 1.0, 1.1 and 1.2, so the curve stays rational.
  CurveBody b;
  b.degree = 3, b.rational = 1, b.nPoles = 40;
  b.poles.clear();
  for (int i = 0; i < 40; ++i)
    b.poles.insert(b.poles.end(), {0.5 * i, std::sin(i), 0.25 * i, 1.0 + 0.1 * (i % 3)});
  b.knots = {0, 0, 0, 0};
  for (int i = 1; i < 37; ++i) b.knots.push_back(i);
  b.knots.insert(b.knots.end(), {37, 37, 37, 37});
  b.nKnots = static_cast<int32_t>(b.knots.size());
  return b;
}

std::vector<UnbuiltCase> UnbuiltCases() {
  const double nan = std::nan("");
  const TqGePoint3d none(nan, nan, nan), plain(1, 0.5, 0);
  // With weights 1, 2, 1 the sum at 0.5 is 1/4 + 1 + 1/4 = 1.5, so x = (1 + 0.5) / 1.5 = 1 and y =
  // 1 / 1.5 = 2/3. Equal weights cancel, so all 2 gives the plain point. The weight 1 + 2^-52 is
  // the next double after 1, which tests the line between equal and different weights.
  return {
      {"non-rational", CurveBody(), plain, 1e-15},
      {"rational", Weighted({1, 2, 1}), TqGePoint3d(1, 2.0 / 3.0, 0), 1e-15},
      {"rational flag, weights all 1", Weighted({1, 1, 1}), plain, 1e-15},
      {"rational, weights all 2", Weighted({2, 2, 2}), plain, 1e-15},
      {"rational, weights a rounding apart", Weighted({1, 1 + 0x1p-52, 1}), plain, 1e-15},
      {"rational, weights 1e-11 apart", Weighted({1, 1 + 1e-11, 1}), plain, 1e-11},
      {"first knot -0", With([](CurveBody& b) { b.knots = {-0.0, 0, 0, 1, 1, 1}; }), plain, 1e-15},
      {"later knots -0", With([](CurveBody& b) { b.knots = {0, -0.0, -0.0, 1, 1, 1}; }), plain, 1e-15},
      {"periodic", PeriodicCubic(false), none, 0},
      {"periodic rational", PeriodicCubic(true), none, 0},
      {"long rational", LongRational(), none, 0},
  };
}

std::vector<uint8_t> BodyRecord(const CurveBody& body) { return Record(1, ZqKind::kCVCurve, Writes(body)); }

// The curve the constructor builds at once from the body's values (rational when a weight is not 1).
ZqCVCurve BuiltAtOnce(const CurveBody& b) {
  std::vector<ZqControlVertex> cvs;
  // The rational flag is not passed on, so the constructor judges by the weights alone. A flagged
  // body with unit weights shows whether the load comes to the same answer.
  for (int i = 0; i < b.nPoles; ++i)
    cvs.emplace_back(b.poles[i * 4], b.poles[i * 4 + 1], b.poles[i * 4 + 2], b.poles[i * 4 + 3]);
  return ZqCVCurve(b.degree, b.nPoles, cvs.data(), b.nKnots, b.knots.data(), b.periodic != 0);
}

void ExpectSameNurbsData(const ZqCurve& a, const ZqCurve& b, const std::string& name) {
  int oa = 0, ra = 0, na = 0, ka = 0, ob = 0, rb = 0, nb = 0, kb = 0;
  TqArray<ZqControlVertex> ca, cb;
  TqArray<double> ta, tb;
  // ASSERT leaves only this function, not the calling test. The counts are checked this way before
  // the loops index both arrays by the first curve's counts.
  ASSERT_EQ(a.NurbsCurveData(oa, ra, na, ca, ka, ta), ZqI::eOk) << name;
  ASSERT_EQ(b.NurbsCurveData(ob, rb, nb, cb, kb, tb), ZqI::eOk) << name;
  EXPECT_EQ(oa, ob) << name;
  EXPECT_EQ(ra, rb) << name;
  ASSERT_EQ(na, nb) << name;
  ASSERT_EQ(ka, kb) << name;
  for (int i = 0; i < na; ++i) EXPECT_EQ(ca[i], cb[i]) << name << " vertex " << i;
  // 0 and -0 compare equal, so the sign bit is checked as well; otherwise the cases with a -0 knot
  // would pass whichever of the two was kept.
  for (int i = 0; i < ka; ++i) EXPECT_EQ(std::signbit(ta[i]), std::signbit(tb[i])) << name << " knot " << i;
  for (int i = 0; i < ka; ++i) EXPECT_EQ(ta[i], tb[i]) << name << " knot " << i;
}

TEST(ZqCurveUnbuilt, AnswersAndSavesAsTheBuiltCurve) {
  for (const UnbuiltCase& c : UnbuiltCases()) {
    const ZqCVCurve reference = BuiltAtOnce(c.body);
    ASSERT_TRUE(reference.IsValid()) << c.name;
    const std::vector<uint8_t> referenceBytes = SaveToBytes(reference);
    ZqCVCurve loaded;
    ASSERT_EQ(LoadFromBytes(BodyRecord(c.body), loaded), IOResultOk) << c.name;
    // Not yet built: these answer from the record.
    EXPECT_TRUE(loaded.IsValid()) << c.name;
    EXPECT_EQ(loaded.NumberOfCV(), reference.NumberOfCV()) << c.name;
    EXPECT_EQ(loaded.Degree(), reference.Degree()) << c.name;
    EXPECT_EQ(loaded.Order(), reference.Order()) << c.name;
    EXPECT_EQ(loaded.IsPeriodic(), reference.IsPeriodic()) << c.name;
    // The highest degree is one less than the number of poles, capped at 25: the default 3 poles
    // give 2, six give 5 and forty give 25.
    int maxDegree = 0;
    EXPECT_EQ(loaded.SafeToIncreaseDegree(maxDegree), ZqI::eOk) << c.name;
    EXPECT_EQ(maxDegree, std::min(c.body.nPoles - 1, 25)) << c.name;
    EXPECT_EQ(SaveToBytes(loaded), referenceBytes) << c.name;
    // The copy is taken while the source is still unbuilt and is examined again after the source
    // has been built. By then it has to build a curve from its own record.
    const ZqCVCurve copy = loaded;  // a copy of the record, itself unbuilt
    EXPECT_EQ(SaveToBytes(copy), referenceBytes) << c.name;
    // Built by use: the same points and data, and still the same bytes.
    if (!std::isnan(c.half.x)) {
      // Evaluation is the step that forces the build. The expected point was worked out by hand,
      // so an error shared by the loaded and the reference curve would still be seen here.
      TqGePoint3d p;
      ASSERT_EQ(loaded.Evaluate(0.5, p), ZqI::eOk) << c.name;
      zqtest::ExpectNear(p, c.half, c.tol);
    }
    ExpectSameCurve(loaded, reference, 0.0);
    ExpectSameNurbsData(loaded, reference, c.name);
    // Building may drop equal weights or one of two zero knots. The bytes must match those saved
    // before, so the unbuilt save has to have made the same choices already.
    EXPECT_EQ(SaveToBytes(loaded), referenceBytes) << c.name;
    ExpectSameNurbsData(copy, reference, c.name);
    ExpectSameCurve(copy, reference, 0.0);
    // The general kind reads the same record (without fit data) the same way.
    ZqCurve general;
    // A fresh general curve has its order and closure asked before any evaluation, then is saved
    // and read back into a second one.
    ASSERT_EQ(LoadFromBytes(BodyRecord(c.body), general), IOResultOk) << c.name;
    EXPECT_EQ(general.Order(), reference.Order()) << c.name;
    EXPECT_EQ(general.IsPeriodic(), reference.IsPeriodic()) << c.name;
    std::unique_ptr<ZqObject> again(ZqI::Factory(ZqKind::kCurve));
    ASSERT_EQ(LoadFromBytes(SaveToBytes(general), *again), IOResultOk) << c.name;
    ExpectSameCurve(*ZqCurve::Cast(again.get()), reference, 0.0);
  }
}

// Copies of an unbuilt curve are curves of their own: editing one moves neither the original nor the
// other copies, and each evaluates where the saved curve did.
TEST(ZqCurveUnbuilt, CopiesAreIndependentCurves) {
  for (const UnbuiltCase& c : UnbuiltCases()) {
    const ZqCVCurve reference = BuiltAtOnce(c.body);
    ZqCVCurve loaded;
    ASSERT_EQ(LoadFromBytes(BodyRecord(c.body), loaded), IOResultOk) << c.name;
    // Each way of copying is used while the source is unbuilt: constructor, assignment, Copy and
    // conversion. Only the constructed one is edited.
    ZqCVCurve constructed(loaded);
    ZqCVCurve assigned;
    assigned = loaded;
    std::unique_ptr<ZqObject> copied(loaded.Copy());
    std::unique_ptr<ZqCVCurve> converted(loaded.ToCVCurve());
    ASSERT_TRUE(copied && converted) << c.name;
    TqGeMatrix3d shift;
    shift.setToTranslation(TqGeVector3d(1, 2, 3));
    // The edit comes before the other copies are evaluated. If they shared the record or the curve
    // with this one, their first evaluation would already show the shift.
    ASSERT_EQ(constructed.Transform(shift), ZqI::eOk) << c.name;
    double a = 0, b = 0;
    ASSERT_EQ(reference.ParameterRange(a, b), ZqI::eOk);
    for (double u : zqtest::Samples(a, b, 11)) {
      TqGePoint3d p, q;
      ASSERT_EQ(reference.Evaluate(u, p), ZqI::eOk);
      ASSERT_EQ(constructed.Evaluate(u, q), ZqI::eOk) << c.name;
      // A small tolerance, because shifting the poles and then evaluating rounds differently from
      // evaluating and then shifting the point.
      zqtest::ExpectNear(q, p + TqGeVector3d(1, 2, 3), 1e-12);
    }
    const std::vector<const ZqCurve*> others = {&loaded, &assigned, ZqCurve::Cast(copied.get()),
                                                converted.get()};
    // The source is in this list too, so editing a copy must not reach back to it.
    for (const ZqCurve* other : others) ExpectSameCurve(*other, reference, 0.0);
    // A sharing copy of an unbuilt curve: edits of the copy leave the original.
    std::unique_ptr<ZqCVCurve> sharing(assigned.SharingCopy());
    ASSERT_TRUE(sharing) << c.name;
    ASSERT_EQ(sharing->Transform(shift), ZqI::eOk) << c.name;
    ExpectSameCurve(assigned, reference, 0.0);
    // Both curves had the same shift applied to the same saved curve, so they must agree exactly,
    // with no tolerance.
    ExpectSameCurve(*sharing, constructed, 0.0);
  }
}

// Every operation on an unbuilt curve acts as on the curve built at once: the same code, the same points
// and the same saved bytes afterwards.
TEST(ZqCurveUnbuilt, EditsActAsOnTheBuiltCurve) {
  TqGeMatrix3d shift, stretch;
  shift.setToTranslation(TqGeVector3d(1, -2, 0.5));
  // This sets the identity, so the two entries written next are its only departures: x is tripled
  // and half of z is added to y.
  stretch.setToScaling(1.0);
  stretch(0, 0) = 3.0;  // non-uniform: the B-spline's poles are mapped
  stretch(1, 2) = 0.5;
  // The weight of 1.5 makes an edited non-rational curve rational, so the change of form is tested
  // along with the move.
  const ZqControlVertex moved(0.5, 4, -1, 1.5);
  // Each edit returns its code. Some are bound to be refused on some of the curves, and that is no
  // failure here: what counts is that the loaded and the built curve give the same answer.
  const std::vector<std::pair<const char*, std::function<ZqI::errCode(ZqCVCurve&)>>> edits = {
      {"translate", [&](ZqCVCurve& c) { return c.Transform(shift); }},
      {"affine", [&](ZqCVCurve& c) { return c.Transform(stretch); }},
      {"reverse", [](ZqCVCurve& c) { return c.Reverse(); }},
      {"new start", [](ZqCVCurve& c) { return c.MakeParameterStart(0.4); }},
      {"set vertex", [&](ZqCVCurve& c) { return c.SetControlVertexInner(1, &moved); }},
      {"bulk vertices",
       [&](ZqCVCurve& c) {
         // Every case has at least three poles, so indices 0 and 2 exist in all of them. Only the
         // code of the closing call is compared; the vertex edits show in the saved bytes.
         c.BeginCVMods();
         c.SetControlVertexInner(0, &moved);
         c.SetControlVertexInner(2, &moved);
         return c.EndCVMods();
       }},
      {"insert vertex",
       [](ZqCVCurve& c) {
         // The index is not compared; the saved bytes show where the vertex went.
         int index = -1;
         return c.InsertCV(0.45, index);
       }},
      {"remove vertex", [](ZqCVCurve& c) { return c.RemoveControlPoint(1); }},
      {"add knot", [](ZqCVCurve& c) { return c.AddKnot(0.55); }},
      {"degree", [](ZqCVCurve& c) { return c.ChangeDegree(1); }},
      {"uniform knots", [](ZqCVCurve& c) { return c.SetUniformKnots(); }},
      {"close", [](ZqCVCurve& c) { return c.ChangeToPeriodic(); }},
      {"open", [](ZqCVCurve& c) { return c.ChangeToOpen(); }},
      {"extend", [](ZqCVCurve& c) { return c.Extend(0.9, TqGePoint3d(9, 9, 9)); }},
      {"point and tangent",
       [](ZqCVCurve& c) {
         return c.EditCurveByPositionAndTangent(0.3, TqGePoint3d(1, 1, 1), TqGeVector3d(1, 0, 0));
       }},
      {"refit", [](ZqCVCurve& c) { return c.RedistributeControlPoints(7); }},
  };
  for (const UnbuiltCase& c : UnbuiltCases()) {
    for (const auto& [name, edit] : edits) {
      const std::string what = std::string(c.name) + ", " + name;
      // Both curves are made anew for each edit, so no edit sees the result of another and the
      // loaded one is unbuilt when its edit begins.
      ZqCVCurve reference = BuiltAtOnce(c.body);
      ZqCVCurve loaded;
      ASSERT_EQ(LoadFromBytes(BodyRecord(c.body), loaded), IOResultOk) << what;
      const ZqI::errCode expected = edit(reference);
      EXPECT_EQ(edit(loaded), expected) << what;
      // Compared even when the edit was refused, so a refusal must leave both curves in the same
      // state.
      EXPECT_EQ(SaveToBytes(loaded), SaveToBytes(reference)) << what;
      ExpectSameCurve(loaded, reference, 0.0);
    }
  }
}

// Whichever query comes first builds the curve, and the built curve is the saved one (the records OCCT
// refuses fail at load instead: DamagedCurveRecordsFailAndLeaveCurveUnchanged).
TEST(ZqCurveUnbuilt, WhateverIsAskedFirstBuildsTheSavedCurve) {
  // Each entry takes the unbuilt curve first and the reference second. The query on the first
  // curve must trigger the build itself, with no other call to prepare it.
  const std::vector<std::pair<const char*, std::function<void(const ZqCVCurve&, const ZqCVCurve&)>>>
      firstUses = {
          {"range",
           [](const ZqCVCurve& k, const ZqCVCurve& r) {
             double a = 0, b = 0, ra = 0, rb = 0;
             EXPECT_EQ(k.ParameterRange(a, b), ZqI::eOk);
             r.ParameterRange(ra, rb);
             EXPECT_EQ(a, ra);
             EXPECT_EQ(b, rb);
           }},
          {"vertex",
           [](const ZqCVCurve& k, const ZqCVCurve& r) { EXPECT_EQ(k.ControlVertex(1), r.ControlVertex(1)); }},
          {"knots",
           [](const ZqCVCurve& k, const ZqCVCurve& r) { EXPECT_EQ(k.NumberOfKnots(), r.NumberOfKnots()); }},
          {"closed", [](const ZqCVCurve& k, const ZqCVCurve& r) { EXPECT_EQ(k.IsClosed(), r.IsClosed()); }},
          {"second derivative",
           [](const ZqCVCurve& k, const ZqCVCurve& r) {
             TqGePoint3d p, rp;
             TqGeVector3d d1, d2, r1, r2;
             // The two codes are compared with each other and not with success, so a curve that
             // cannot answer at this parameter passes if both refuse alike.
             EXPECT_EQ(k.EvaluateSecondDerivative(0.5, p, d1, d2),
                       r.EvaluateSecondDerivative(0.5, rp, r1, r2));
             EXPECT_EQ(p, rp);
             EXPECT_EQ(d2, r2);
           }},
          {"normal",
           [](const ZqCVCurve& k, const ZqCVCurve& r) {
             TqGeVector3d n, rn;
             EXPECT_EQ(k.EvaluateNormal(0.25, n), r.EvaluateNormal(0.25, rn));
             EXPECT_EQ(n, rn);
           }},
      };
  for (const UnbuiltCase& c : UnbuiltCases()) {
    const ZqCVCurve reference = BuiltAtOnce(c.body);
    for (const auto& [name, use] : firstUses) {
      // Loaded anew for each query, since the query before would have built it and this one would
      // no longer be the first.
      ZqCVCurve loaded;
      ASSERT_EQ(LoadFromBytes(BodyRecord(c.body), loaded), IOResultOk) << c.name;
      // The checks inside the queries carry no names of their own. The trace adds the case and the
      // query to any failure until this turn of the loop ends.
      SCOPED_TRACE(std::string(c.name) + ", first " + name);
      use(loaded, reference);
      // A query could build a curve that answers it correctly and is wrong elsewhere, so the whole
      // shape is compared afterwards.
      ExpectSameCurve(loaded, reference, 0.0);
    }
  }
}

}  // namespace
