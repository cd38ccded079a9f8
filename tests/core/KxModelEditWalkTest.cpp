// A seeded random walk of edits over a whole model of curves and points, as a client drives it: CV
// curves made, moved, keyed and edited; points on curves trimming them; intersection points, fillets
// and chamfers trimming the curves they join; transform, offset, mirror, blend and fit-point curves on
// anything, their inputs changed; sizes animated; anything deleted. Each edit is one hold, with undo
// and redo of random depth between them. The oracle: after every step the owner bookkeeping is sound;
// an undo back to a checkpoint gives the checkpoint and a redo what the undo left; and the model equals
// a fresh load of its own saved file. Objects are compared by their evaluated state at several times.
//
// The normal run walks a few short seeds. KX_LONG_WALKS=<seeds>x<steps> (for example 8x2000: seeds 1
// to 8) or <first>-<last>x<steps> runs long walks too, by hand: kx_core_tests --gtest_filter=*LongWalks*
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <random>
#include <string>
#include <vector>

#include "core/WholeModelSupport.h"
#include "curves/KxCornerCurve.h"
#include "host/Hold.h"
#include "host/ReferenceHolder.h"

namespace {

using wholemodel::Compacted;
using wholemodel::Describe;
using wholemodel::Lines;
using wholemodel::OwnershipFaults;
using wholemodel::Polygon;

// Plain edits write at time 0 and keyed ones at 10 or 20, so sampling these three times sees each
// key the walk makes. An edit that keys at another time needs that time added here.
const std::vector<int> kTimes = {0, 10, 20};

// Drives one model from one random generator, so a seed repeats its walk in the same build.
// Adding, dropping or reordering a single Pick or Unit shifts the later draws, and a seed noted
// from a failure then leads somewhere else. The checkpoints hold depths into the undo history of
// theHold, so both undo routines clear them.
class EditWalk {
 public:
  explicit EditWalk(unsigned seed) : m_seed(seed), m_rng(seed) {
    m_model = new KxModel();
    // The first Add of this holder puts the model in slot 0, the slot the destructor releases.
    // Models loaded for comparison are released by the slot number their own Add returned.
    m_holder.Add(m_model);
    for (int i = 0; i < 4; ++i) new KxWholeCVCurve(m_model, Polygon({Spot(), Spot(), Spot(), Spot()}, 3));
  }
  // theHold and animate mode are global and outlive the walk, so both are put back for the next
  // seed, also when a fault ended the walk early. The undo history is flushed while the model is
  // still held, because its records concern the objects of that model.
  ~EditWalk() {
    while (theHold.BeginDepth() > 0) theHold.Cancel();
    SetAnimateMode(false);
    theHold.Flush();
    m_holder.Release(0);
  }

  // One step: an edit in its own hold, then now and then an undo (back to a checkpoint, or of a few
  // edits) with or without its redo, or a save and load. A fault found is answered, else "".
  std::string Step(int step) {
    // Taken before this step's hold opens, so an undo back to the checkpoint includes the step
    // itself.
    if (Pick(10) == 0) {
      m_checkpoints.push_back({theHold.UndoDepth(), Describe(m_model, kTimes)});
      if (m_checkpoints.size() > 4) m_checkpoints.erase(m_checkpoints.begin());
    }
    theHold.Begin();
    // Stays empty when the chosen edit finds nothing to work on; the trail then shows the bare
    // step number.
    m_op = "";
    Edit();
    theHold.Accept(L"edit");
    // Recorded before the checks run, so the edit that brought out a fault is the last entry of
    // the trail.
    m_trail.push_back(std::to_string(step) + " " + m_op);
    if (m_trail.size() > 12) m_trail.erase(m_trail.begin());
    std::string fault = Ownership("after the edit");
    if (fault.empty() && Pick(12) == 0 && !m_checkpoints.empty())
      fault = UndoToCheckpoint();
    else if (fault.empty() && Pick(15) == 0)
      fault = UndoSome();
    // Runs after the undo branch, so the model being saved may have just been undone or redone. At
    // 1 in 100, a walk of 150 steps saves 1.5 times on average.
    if (fault.empty() && Pick(100) == 0) fault = SaveAndLoad();
    return fault;
  }

  std::string Trail() const {
    std::string out;
    for (const std::string& s : m_trail) out += "\n  " + s;
    return out;
  }
  KxModel* Model() const { return m_model; }

 private:
  struct Checkpoint {
    int depth;
    std::vector<std::string> described;
  };

  // Gives 0 to n - 1, and 0 without a draw when n is zero or negative.
  int Pick(int n) { return n <= 0 ? 0 : static_cast<int>(m_rng() % static_cast<unsigned>(n)); }
  double Unit() { return std::uniform_real_distribution<double>(0, 1)(m_rng); }
  // x and y run from -10 to 10; a draw of 0.75 gives 5. Three points in four get z = 0, which
  // keeps many curves in one plane where they can cross.
  TqGePoint3d Spot() {
    return TqGePoint3d(Unit() * 20 - 10, Unit() * 20 - 10, Pick(4) == 0 ? Unit() * 4 : 0);
  }

  template <class T>
  std::vector<T*> All() {
    std::vector<T*> out;
    // dynamic_cast yields null for an object of another kind and for a null entry alike, so both
    // drop out here.
    for (int i = 0; i < m_model->ObjectListCount(); ++i)
      if (auto* object = dynamic_cast<T*>(m_model->ObjectListEntry(i))) out.push_back(object);
    return out;
  }
  // Null when the model holds no such object, so callers test the result before use. T may be a
  // base class, which lets an edit land on the result of an earlier one.
  template <class T>
  T* Any() {
    std::vector<T*> all = All<T>();
    return all.empty() ? nullptr : all[static_cast<size_t>(Pick(static_cast<int>(all.size())))];
  }
  static std::string Id(KxObject* object) {
    return "#" + std::to_string(object->PersistentId()) + "/" + std::to_string(object->Type());
  }

  void Edit() {
    KxModel* m = m_model;
    // Sixteen equal chances, two of them for CVEdit, with 15 falling to the default. A kind
    // without a suitable object leaves the model alone, yet the step still closes its hold and
    // runs its checks.
    switch (Pick(16)) {
      case 0: {
        const int n = 2 + Pick(5);
        std::vector<TqGePoint3d> points;
        for (int i = 0; i < n; ++i) points.push_back(Spot());
        m_op = "new CV curve";
        // A curve of degree d needs at least d + 1 vertices, hence the cap at n - 1: with n = 2 a
        // drawn degree of 3 becomes 1, with n = 6 it stays 3.
        new KxWholeCVCurve(m, Polygon(points, std::min(n - 1, 1 + Pick(3))));
        break;
      }
      case 1:
        if (auto* cv = Any<KxCV>()) {
          const TqGePoint3d p = Spot();
          m_op = "move vertex " + Id(cv);
          // The weight falls between 0.5 and 1.5, so it stays clear of zero.
          cv->SetCV(0, ZqControlVertex(p.x, p.y, p.z, 0.5 + Unit()));
        }
        break;
      case 2:
        if (auto* cv = Any<KxCV>()) {
          const TqGePoint3d p = Spot();
          const int t = 10 * (1 + Pick(2));
          m_op = "key vertex " + Id(cv) + " at " + std::to_string(t);
          // Animate mode is global, so it is on for this one call; left on, it would also govern
          // the plain edits of later steps.
          SetAnimateMode(true);
          cv->SetCV(t, ZqControlVertex(p.x, p.y, p.z, 1));
          SetAnimateMode(false);
        }
        break;
      case 3:
        Size();
        break;
      case 4:
        if (auto* object = Any<KxObject>()) {
          // The label comes first because Id reads the object, which may be gone once DeleteObject
          // returns. The choice ignores whether other objects still depend on it.
          m_op = "delete " + Id(object);
          m->DeleteObject(object, nullptr);
        }
        break;
      case 5:
        if (auto* curve = Any<KxCurve>()) {
          m_op = "point trims " + Id(curve);
          auto* point = new KxCurveParameterPoint(m, curve, Unit(), KxOffsetXYZ, 0);
          point->TrimCurve(Pick(2) ? Kx::TrimKeep : Kx::TrimKeepOther);
        }
        break;
      case 6:
        SetInput();
        break;
      case 7:
      case 8:
        CVEdit();
        break;
      case 9:
        if (auto* curve = Any<KxCurve>()) {
          TqGeMatrix3d move;
          move.setToTranslation(TqGeVector3d(Unit(), Unit(), 0));
          m_op = "transform curve on " + Id(curve);
          new KxWholeTransformCurve(m, curve, wholemodel::Assign(move));
        }
        break;
      case 10:
        if (auto* curve = Any<KxCurve>()) {
          m_op = "offset curve on " + Id(curve);
          new KxWholeOffsetCurve(m, curve, Unit() * 2 - 1);
        }
        break;
      case 11:
        if (auto* curve = Any<KxCurve>()) {
          m_op = "mirror curve on " + Id(curve);
          new KxWholeMirrorCurve(m, curve, wholemodel::Assign(TqGeMatrix3d()),
                                 static_cast<KxMirrorAxis>(Pick(3)), Unit());
        }
        break;
      case 12:
        Corner();
        break;
      case 13: {
        KxCurve* a = Any<KxCurve>();
        KxCurve* b = Any<KxCurve>();
        // The two draws are independent and may hit the same curve. Such a pair is dropped before
        // a label is set or an object made.
        if (a == nullptr || b == nullptr || a == b) break;
        m_op = "blend " + Id(a) + " " + Id(b);
        new KxWholeBlendCurve(m, a, Unit(), b, Unit());
        break;
      }
      case 14:
        Intersection();
        break;
      default:
        Points();
        break;
    }
  }

  void Size() {
    switch (Pick(4)) {
      case 0:
        if (auto* fillet = Any<KxFilletCurve>()) {
          // A keyed radius goes to time 10 under animate mode, a plain one to time 0. Either way
          // it lies between 0.1 and 3.1.
          const bool animated = Pick(2) != 0;
          m_op = "fillet radius " + Id(fillet) + (animated ? " keyed" : "");
          SetAnimateMode(animated);
          fillet->SetRadius(animated ? 10 : 0, 0.1 + Unit() * 3);
          SetAnimateMode(false);
        }
        break;
      case 1:
        if (auto* chamfer = Any<KxChamferCurve>()) {
          m_op = "chamfer distance " + Id(chamfer);
          chamfer->SetDistance(0, Pick(2), 0.1 + Unit() * 2);
        }
        break;
      case 2:
        if (auto* blend = Any<KxBlendCurve>()) {
          m_op = "blend tension " + Id(blend);
          blend->SetTension(0, Pick(2), Unit() * 2);
        }
        break;
      default:
        if (auto* offset = Any<KxOffsetCurve>()) {
          m_op = "offset distance " + Id(offset);
          offset->SetOffset(0, Unit() * 4 - 2);
        }
        break;
    }
  }

  // The curve is drawn from the whole model, so it may be the dependent curve itself or one built
  // on it. The walk does not filter such requests or look at the result of the call; the checks
  // after the step judge what the model made of them.
  void SetInput() {
    KxCurve* curve = Any<KxCurve>();
    if (curve == nullptr) return;
    switch (Pick(3)) {
      case 0:
        if (auto* d = Any<KxTransformCurve>()) {
          m_op = "input of " + Id(d) + " := " + Id(curve);
          d->SetInputCurve(curve);
        }
        break;
      case 1:
        if (auto* d = Any<KxOffsetCurve>()) {
          m_op = "input of " + Id(d) + " := " + Id(curve);
          d->SetInputCurve(curve);
        }
        break;
      default:
        if (auto* d = Any<KxMirrorCurve>()) {
          m_op = "input of " + Id(d) + " := " + Id(curve);
          d->SetInputCurve(curve);
        }
        break;
    }
  }

  void CVEdit() {
    auto* c = Any<KxCVCurve>();
    if (c == nullptr) return;
    const int k = Pick(9);
    // Indexed by the same k as the switch below, so the two must keep one order; index 8, "make
    // first", is the default case.
    const char* names[] = {"insert",  "remove",  "degree", "close",     "open",
                           "rebuild", "reverse", "refine", "make first"};
    m_op = std::string(names[k]) + " on " + Id(c);
    switch (k) {
      case 0:
        c->InsertCV(0, Unit());
        break;
      case 1:
        // The range reaches one past the last index: with 4 editable vertices the draw is 0 to 4.
        c->RemoveCV(Pick(c->EditableCVCount() + 1));
        break;
      case 2:
        // Degrees 1 to 5 are drawn without regard to the number of vertices, so a curve of two
        // points can be asked for degree 5.
        c->SetDegree(1 + Pick(5));
        break;
      case 3:
        c->Close(0);
        break;
      case 4:
        c->Open(0);
        break;
      case 5:
        c->Rebuild(0, 3 + Pick(6), static_cast<Kx::Parameterization>(Pick(3)));
        break;
      case 6:
        c->Reverse();
        break;
      case 7:
        c->RefineCV(0, Unit());
        break;
      default:
        c->MakeFirst(0, Unit());
        break;
    }
  }

  void Corner() {
    KxCurve* a = Any<KxCurve>();
    KxCurve* b = Any<KxCurve>();
    if (a == nullptr || b == nullptr || a == b) return;
    // Separate statements fix which draw belongs to which curve; within one argument list C++
    // leaves the order of evaluation open.
    const double sa = Unit();
    const double sb = Unit();
    KxCornerCurve* corner = nullptr;
    if (Pick(2) != 0) {
      m_op = "fillet " + Id(a) + " " + Id(b);
      corner = new KxWholeFilletCurve(m_model, a, sa, b, sb, 0.2 + Unit());
    } else {
      m_op = "chamfer " + Id(a) + " " + Id(b);
      corner = new KxWholeChamferCurve(m_model, a, sa, b, sb);
    }
    // Each trim has its own coin toss, so a corner trims both curves, one or neither, about a
    // quarter of the time for both.
    if (Pick(2) != 0) corner->TrimFromCurve(Kx::TrimKeep);
    if (Pick(2) != 0) corner->TrimToCurve(Kx::TrimKeepOther);
  }

  void Intersection() {
    KxCurve* a = Any<KxCurve>();
    KxCurve* b = Any<KxCurve>();
    if (a == nullptr || b == nullptr || a == b) return;
    const double sa = Unit();
    const double sb = Unit();
    auto* x = new KxCurveCurveIntersectionPoint(m_model, a, sa, b, sb);
    // Both tosses are made before the label, which names the trims. The first comes up half the
    // time and the second a third, so about one intersection in six trims both curves.
    const bool first = Pick(2) != 0;
    const bool second = Pick(3) == 0;
    m_op = "intersection of " + Id(a) + " " + Id(b) + (first ? " trims 1" : "") + (second ? " trims 2" : "");
    if (first) x->TrimCurve1(Kx::TrimKeep);
    if (second) x->TrimCurve2(Kx::TrimKeepOther);
  }

  void Points() {
    switch (Pick(3)) {
      case 0:
        m_op = "free point";
        new KxNonDependentPoint(m_model, Spot());
        break;
      case 1:
        if (auto* p = Any<KxPoint>()) {
          m_op = "offset point on " + Id(p);
          auto* q = new KxPointOffsetPoint(m_model, p, KxOffsetXYZ);
          q->SetOffset(0, KxPointOffsetY, Unit());
        }
        break;
      default: {
        std::vector<KxPoint*> points = All<KxPoint>();
        if (points.size() >= 3) {
          KxObjectIdArray ids;
          // Drawn with replacement, so the same point can be named twice: five points may give the
          // picks 2, 2, 4.
          for (int i = 0; i < 3; ++i)
            ids.Add(points[static_cast<size_t>(Pick(static_cast<int>(points.size())))]->ObjectId());
          m_op = "fit-point curve through the model's points";
          new KxWholeFitPointCurve(m_model, ids);
        } else {
          TqArray<TqGePoint3d> own;
          // The bound is drawn again on each pass. i = 0 to 2 pass whatever is drawn, 3 passes on
          // a draw of 1 or 2, 4 only on 2, and 5 not at all, so the curve gets three to five
          // points.
          for (int i = 0; i < 3 + Pick(3); ++i) own.append(Spot());
          m_op = "fit-point curve through its own points";
          new KxWholeFitPointCurve(m_model, own);
        }
        break;
      }
    }
  }

  std::string Ownership(const char* when) {
    const std::vector<std::string> faults = OwnershipFaults(m_model);
    return faults.empty() ? "" : std::string("owner bookkeeping ") + when + ":" + Lines(faults);
  }

  // Lines are matched by index, so one extra line early on makes the later ones differ as well;
  // the two sizes in the heading help to tell that case. At most three differences are printed,
  // cut to 700 characters, though whole lines are compared.
  static std::string Difference(const char* what, const std::vector<std::string>& now,
                                const std::vector<std::string>& expected) {
    if (now == expected) return "";
    std::string out = std::string(what) + ": " + std::to_string(now.size()) + " lines, expected " +
                      std::to_string(expected.size());
    int shown = 0;
    for (size_t i = 0; i < std::max(now.size(), expected.size()) && shown < 3; ++i) {
      const std::string a = i < now.size() ? now[i] : "(none)";
      const std::string b = i < expected.size() ? expected[i] : "(none)";
      if (a == b) continue;
      ++shown;
      out += "\n  line " + std::to_string(i) + "\n    now      " + a.substr(0, 700) + "\n    expected " +
             b.substr(0, 700);
    }
    return out;
  }

  std::string UndoToCheckpoint() {
    // A copy, because clearing the list destroys the entry it comes from.
    const Checkpoint checkpoint = m_checkpoints.back();
    m_checkpoints.clear();
    const std::vector<std::string> after = Describe(m_model, kTimes);
    // The difference in depth, not a count of steps, says how many holds to restore: a checkpoint
    // at depth 12 with the history now at 17 takes five. The same number is redone below.
    const int depth = theHold.UndoDepth() - checkpoint.depth;
    for (int i = 0; i < depth; ++i) theHold.Restore();
    m_op = "undo " + std::to_string(depth);
    std::string fault = Ownership("after undo");
    if (fault.empty())
      fault = Difference("undo back to the checkpoint", Describe(m_model, kTimes), checkpoint.described);
    if (!fault.empty()) return fault + FreshLoadVerdict(checkpoint.described);
    // Half the time the model stays at the checkpoint, and the next edits then build on an undone
    // state.
    if (Pick(2) == 0) return fault;
    for (int i = 0; i < depth; ++i) theHold.Redo();
    fault = Ownership("after redo");
    return fault.empty() ? Difference("redo", Describe(m_model, kTimes), after) : fault;
  }

  // For a report: whether a fresh load of the model as it is equals it, or the expected description.
  std::string FreshLoadVerdict(const std::vector<std::string>& expected) {
    std::vector<uint8_t> bytes;
    std::string error;
    // A failed save or load becomes part of the text here, so the fault that led to this report is
    // still the one shown.
    if (!SceneFile::Save(m_model, bytes, {}, &error)) return "\n(the model does not save: " + error + ")";
    auto* loaded = dynamic_cast<KxModel*>(SceneFile::Load(bytes, &error));
    if (loaded == nullptr) return "\n(the saved model does not load: " + error + ")";
    const int slot = m_holder.Add(loaded);
    const std::vector<std::string> fresh = Compacted(Describe(loaded, kTimes));
    m_holder.Release(slot);
    // The two answers narrow down the fault. Yes then no means the saved data itself differs from
    // the checkpoint; no then yes means that data is right while the live objects evaluate to
    // something else.
    return std::string("\n(a fresh load of the model as it is equals it: ") +
           (fresh == Compacted(Describe(m_model, kTimes)) ? "yes" : "no") +
           "; equals what was expected: " + (fresh == Compacted(expected) ? "yes" : "no") + ")";
  }

  std::string UndoSome() {
    // The undo may go below a checkpoint's depth, and later edits would then replace the steps it
    // counted on.
    m_checkpoints.clear();
    int done = 0;
    // Only restores that succeed are counted, so the redo matches them: three asked for with two
    // holds left gives two redos. No description is taken here, so just the ownership is checked.
    for (int i = 1 + Pick(3); i > 0; --i) done += theHold.Restore() ? 1 : 0;
    if (Pick(2) != 0)
      for (int i = 0; i < done; ++i) theHold.Redo();
    return Ownership("after undo and redo");
  }

  std::string SaveAndLoad() {
    std::vector<uint8_t> bytes;
    std::string error;
    if (!SceneFile::Save(m_model, bytes, {}, &error)) return "save failed: " + error;
    auto* loaded = dynamic_cast<KxModel*>(SceneFile::Load(bytes, &error));
    if (loaded == nullptr) return "the saved model does not load: " + error;
    const int slot = m_holder.Add(loaded);
    // Both sides pass through Compacted before they are compared, unlike the undo and redo checks,
    // which compare the descriptions as they are. The walk goes on with the original model.
    std::string fault = Difference("a fresh load of the saved model", Compacted(Describe(loaded, kTimes)),
                                   Compacted(Describe(m_model, kTimes)));
    m_holder.Release(slot);
    return fault;
  }

  unsigned m_seed;
  std::mt19937 m_rng;
  ReferenceHolder m_holder;
  KxModel* m_model = nullptr;
  std::vector<Checkpoint> m_checkpoints;
  std::string m_op;
  std::vector<std::string> m_trail;
};

// Walks seed for steps edits; the first fault fails the test with the last operations.
void Walk(unsigned seed, int steps) {
  // A local, so its destructor empties the undo history before another seed starts.
  EditWalk walk(seed);
  for (int step = 0; step < steps; ++step) {
    const std::string fault = walk.Step(step);
    if (!fault.empty()) {
      ADD_FAILURE() << "seed " << seed << " step " << step << ": " << fault
                    << "\nlast operations:" << walk.Trail();
      return;
    }
  }
}

// Short enough for every build, long enough for trims of trims, corners on trimmed curves and
// deletions under them.
constexpr int kShortSteps = 150;

class KxModelEditWalkTest : public ::testing::TestWithParam<unsigned> {};

TEST_P(KxModelEditWalkTest, UndoRedoAndAFreshLoadAgreeWithTheModel) { Walk(GetParam(), kShortSteps); }

INSTANTIATE_TEST_SUITE_P(Seeds, KxModelEditWalkTest, ::testing::Values(1u, 2u, 3u));

TEST(KxModelEditWalk, LongWalksWhenAsked) {
  const char* ask = std::getenv("KX_LONG_WALKS");
  if (ask == nullptr) GTEST_SKIP() << "set KX_LONG_WALKS=<seeds>x<steps> or <first>-<last>x<steps>";
  int first = 1;
  int last = 0;
  int steps = 0;
  const bool range = std::sscanf(ask, "%d-%dx%d", &first, &last, &steps) == 3;
  if (!range) {
    // The failed range attempt may already have written first: for 8x2000 it reads 8 and stops at
    // the missing dash. Without this reset the walk would start at seed 8 instead of 1.
    first = 1;
    if (std::sscanf(ask, "%dx%d", &last, &steps) != 2) FAIL() << "KX_LONG_WALKS=" << ask;
  }
  // Turns down input that parses but makes no walk, such as 5-3x100 or 0x100, where a loop over no
  // seeds would pass without testing.
  if (first < 1 || last < first || steps < 1) FAIL() << "KX_LONG_WALKS=" << ask;
  // A fault ends just its own walk, so the remaining seeds still run and report.
  for (int seed = first; seed <= last; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    Walk(static_cast<unsigned>(seed), steps);
  }
}

}  // namespace
