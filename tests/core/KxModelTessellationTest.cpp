// The model's tessellation settings: the defaults a new model takes from the presets and the
// configuration store, what each type answers under the two curve locks, the setters with their undo
// records and display invalidations, undo and redo of preset changes, and the settings chunks and
// the model's snapshot.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <utility>
#include <vector>

#include "CoreTestObjects.h"
#include "KxConfigTestSupport.h"
#include "core/KxModel.h"
#include "core/KxUndoBuffer.h"
#include "core/KxUndoILoad.h"
#include "core/KxUndoISave.h"
#include "host/ChunkStream.h"
#include "host/ConfigManager.h"
#include "host/TessApprox.h"

namespace {

// The expected values are written out as literals instead of being read through the library's
// preset calls, so a change to a built-in record shows up as a failing comparison instead of
// moving both sides at once.
const TessApprox kSurfViewPreset2(5, 20, 20, 15, 0, 0, 3, 0);
const TessApprox kSurfViewPreset1(5, 50, 50, 50, 0, 0, 3, 0);
const TessApprox kSurfViewPreset3(5, 15, 5, 10, 0, 0, 3, 0);
const TessApprox kSurfRendPreset2(5, 15, 10, 10, 0, 0, 4, 0.01f);
const TessApprox kSurfRendPreset1(5, 20, 20, 15, 0, 0, 3, 0.01f);
const TessApprox kSurfDispPreset1(5, 20, 20, 10, 0, 0, 2, 0.01f);
const TessApprox kCurveRendPreset1(4, 10, 10, 15, 0, 0, 5, 0);
const TessApprox kCurveRendPreset2(4, 5, 5, 3, 0, 0, 5, 0);
// What a new model's curve view record is expected to hold, once unlocked, when the store has no
// CurveViewTessPreset2 section.
const TessApprox kCurveViewDefault(4, 10, 20, 25, 0, 0, 5, 0);

// A model object of a given kind that counts the display invalidations it is asked for.
class DisplayCounter : public coretest::TestNamed {
 public:
  // The object registers under the plain named-object type and carries the wanted kind separately,
  // so the model's loops by kind pick it up as a surface or a curve.
  DisplayCounter(KxModel* model, Kx::Types kind) : TestNamed(model, Kx::KxNamedObjectType, kind) {}
  // The base version is not called, so an invalidation only moves the counter and sends no message
  // up to the model. This keeps the two measurements apart: a test can see a display invalidation
  // while ModelChanges() stays at zero.
  void InvalidateDisplay() override { ++displays; }
  int displays = 0;
};

// GetTess answers null for a locked curve type or a type without a record, so the pointer is
// tested first and a missing record becomes a failed expectation, not a crash.
bool Same(const TessApprox* a, const TessApprox& b) { return a != nullptr && *a == b; }

// Each test starts with a model that lists one surface and one curve, both counting their display
// invalidations, and with an empty message log. Tests change settings through the model and then
// compare three things: the stored records, the undo records gained, and who was invalidated.
class KxModelTessellationTest : public coretest::ModelFixture {
 protected:
  void SetUp() override {
    // The store and the built-in records are shared by the process: keep them as they were.
    getCfgMgr().Clear();
    // Five kinds times three presets are tried. A pair without a built-in record answers null and
    // is left out of the map, which TearDown depends on.
    for (int kind = 0; kind <= 4; ++kind) {
      for (int preset = 0; preset <= 2; ++preset) {
        TessApprox* r = Record(kind, preset);
        if (r != nullptr) m_builtIns[{kind, preset}] = *r;
      }
    }
    surface = new DisplayCounter(model, Kx::KxSurfaceType);
    curve = new DisplayCounter(model, Kx::KxCurveType);
    // Registering the two counters already sent change messages through the model, so the log is
    // emptied to let every test count from zero.
    holder.ClearLog();
  }
  // The store is emptied so that keys put in by one test do not reach the defaults of a model made
  // by the next.
  void TearDown() override {
    getCfgMgr().Clear();
    // The answer of Record is dereferenced without a check because the map holds only pairs for
    // which SetUp got a record.
    for (const auto& entry : m_builtIns) *Record(entry.first.first, entry.first.second) = entry.second;
  }
  // Gives the shared record itself, not a copy, so that TearDown can write the saved value back
  // through the pointer.
  static TessApprox* Record(int kind, int preset) {
    return KxBuiltInTessRecord(static_cast<KxApproxType>(kind), static_cast<KxTessellationPreset>(preset));
  }
  // A new model held by the fixture.
  KxModel* NewModel() {
    // The holder's reference keeps the model alive, so callers use the pointer without deleting
    // it. Defaults are taken at construction, so store keys have to be put in before this call.
    auto* m = new KxModel();
    holder.Add(m);
    return m;
  }
  // putFloat writes into the section chosen last, so setSection must come first. The section stays
  // selected after the call, which is harmless here because each call selects its own.
  static void PutSection(const wchar_t* section, const std::vector<std::pair<const wchar_t*, float>>& keys) {
    ConfigManager& cfg = getCfgMgr();
    cfg.setSection(section);
    for (const auto& key : keys) cfg.putFloat(key.first, key.second, 1);
  }
  // Counts change messages whatever parts they name. The tests therefore ask only for zero or more
  // than zero, not for an exact number.
  int ModelChanges() const { return holder.CountOf(HostChangeMessage); }
  // Records the open hold gained while edit ran.
  static int RecordsOf(const std::function<void()>& edit) {
    theHold.Begin();
    edit();
    const int n = theHold.OpenRecordCount();
    theHold.Accept();
    return n;
  }

  DisplayCounter* surface = nullptr;
  DisplayCounter* curve = nullptr;

 private:
  // Copies by value, keyed by kind and preset, so edits a test makes to the shared records cannot
  // reach them.
  std::map<std::pair<int, int>, TessApprox> m_builtIns;
};

TEST_F(KxModelTessellationTest, NewModelHoldsThePresetDefaultsWithBothCurveLocksSet) {
  EXPECT_EQ(model->GetTess(KxApproxCurveView), nullptr);
  EXPECT_EQ(model->GetTess(KxApproxCurveRend), nullptr);
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset2));
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfRend), kSurfRendPreset2));
  // No displacement record: the surface render record answers for it.
  EXPECT_EQ(model->GetTess(KxApproxSurfDisp), model->GetTess(KxApproxSurfRend));
  // Valid types run from 0 to 4. The first number above and the first below must both answer null.
  EXPECT_EQ(model->GetTess(static_cast<KxApproxType>(5)), nullptr);
  EXPECT_EQ(model->GetTess(static_cast<KxApproxType>(-1)), nullptr);
  EXPECT_EQ(model->GetLockViewCurveTess(), 1);
  EXPECT_EQ(model->GetLockRendCurveTess(), 1);
  EXPECT_EQ(model->TessLocked(KxApproxCurveView), 1);
  EXPECT_EQ(model->TessLocked(KxApproxCurveRend), 1);
  EXPECT_EQ(model->TessLocked(KxApproxSurfView), 0);
  // For displacement, TessLocked tells whether the model has a displacement record of its own. It
  // is 0 here although GetTess answers, because that answer is the surface render record.
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  EXPECT_EQ(model->GetZqCurveApprox(), KxZqCurveApprox(0, 1, 8));
  // The records are the model's own copies, not the process-wide presets.
  EXPECT_NE(model->GetTess(KxApproxSurfView), KxSurfaceApprox::GetPreset(KxApproxSurfView, KxTessPreset2));
}

// Each section sets a single key, and the fields it does not name must still come from the
// built-in preset. Preset 2 is the one a new model reads for all four records.
TEST_F(KxModelTessellationTest, NewModelTakesItsDefaultsFromTheConfigurationStore) {
  PutSection(L"SurfViewTessPreset2", {{L"Angle", 7.5f}});
  PutSection(L"CurveViewTessPreset2", {{L"Dist", 3}});
  PutSection(L"SurfRendTessPreset2", {{L"Edge", 2}});
  PutSection(L"CurveRendTessPreset2", {{L"Merge", 0.25f}});
  PutSection(L"SurfViewTessPreset1", {{L"Angle", 1}});  // another preset: not used
  // Made only after the sections are in the store; the fixture's own model was built earlier and
  // would not show them.
  KxModel* m = NewModel();
  // While a lock is set its curve type answers null, so both are cleared to make the curve records
  // visible.
  m->SetLockViewCurveTess(0);
  m->SetLockRendCurveTess(0);
  TessApprox view = kSurfViewPreset2, curveView = kCurveViewDefault, render = kSurfRendPreset2,
             curveRender = kCurveRendPreset2;
  // Each expected record is the built-in one with just the stored field replaced, for example
  // preset 2 of the surface view with its angle changed to 7.5.
  view.angle = 7.5f;
  curveView.dist = 3;
  render.edge = 2;
  curveRender.merge = 0.25f;
  EXPECT_TRUE(Same(m->GetTess(KxApproxSurfView), view));
  EXPECT_TRUE(Same(m->GetTess(KxApproxCurveView), curveView));
  EXPECT_TRUE(Same(m->GetTess(KxApproxSurfRend), render));
  EXPECT_TRUE(Same(m->GetTess(KxApproxCurveRend), curveRender));
}

TEST_F(KxModelTessellationTest, LocksDecideWhatTheCurveTypesAnswer) {
  model->SetLockViewCurveTess(0);
  EXPECT_TRUE(Same(model->GetTess(KxApproxCurveView), kCurveViewDefault));
  EXPECT_EQ(model->GetTess(KxApproxCurveRend), nullptr);
  model->SetLockRendCurveTess(0);
  EXPECT_TRUE(Same(model->GetTess(KxApproxCurveRend), kCurveRendPreset2));
  // Without a curve render record the curve view answers for it, and only while it is unlocked.
  model->ClearTess(KxApproxCurveRend);
  EXPECT_EQ(model->TessLocked(KxApproxCurveRend), 0);
  // The pointers are compared, not the values: the render type must hand out the very record the
  // view type does.
  EXPECT_EQ(model->GetTess(KxApproxCurveRend), model->GetTess(KxApproxCurveView));
  model->SetLockViewCurveTess(1);
  EXPECT_EQ(model->GetTess(KxApproxCurveRend), nullptr);
  model->SetLockViewCurveTess(0);
  // With both records gone nothing is left to answer, so both types give null although both locks
  // are clear.
  model->ClearTess(KxApproxCurveView);
  EXPECT_EQ(model->TessLocked(KxApproxCurveView), 0);
  EXPECT_EQ(model->GetTess(KxApproxCurveView), nullptr);
  EXPECT_EQ(model->GetTess(KxApproxCurveRend), nullptr);
}

TEST_F(KxModelTessellationTest, ClearTessTouchesOnlyItsTypesAndRecordsNothing) {
  // The last argument suppresses the undo record, so this preparation leaves nothing in a hold.
  model->SetTess(kSurfDispPreset1, KxApproxSurfDisp, 1);
  holder.ClearLog();
  surface->displays = 0;
  const int records = RecordsOf([&] {
    // None of these types may be cleared: the surface view and render records must survive, the
    // displacement record must stay, and the numbers outside 0 to 4 must be ignored.
    for (int type : {2, 3, 5, -1}) model->ClearTess(static_cast<KxApproxType>(type));
  });
  EXPECT_EQ(records, 0);
  EXPECT_NE(model->GetTess(KxApproxSurfView), nullptr);
  EXPECT_NE(model->GetTess(KxApproxSurfRend), nullptr);
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 1);
  // Clearing the displacement record does take effect, yet unlike SetTess it puts nothing in the
  // hold, so undoing that hold has nothing to bring the record back with.
  EXPECT_EQ(RecordsOf([&] { model->ClearTess(KxApproxSurfDisp); }), 0);
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  EXPECT_EQ(ModelChanges(), 0);
  EXPECT_EQ(surface->displays, 0);
}

// One row per type. viewType marks the records that viewport displays are built from, where a
// change must invalidate surface displays.
struct SetTessCase {
  KxApproxType type;
  bool viewType;
};

TEST_F(KxModelTessellationTest, SetTessRecordsAndInvalidatesOnlyWhatTheRecordFeeds) {
  const SetTessCase cases[] = {{KxApproxCurveView, true},
                               {KxApproxCurveRend, false},
                               {KxApproxSurfView, true},
                               {KxApproxSurfRend, false},
                               {KxApproxSurfDisp, false}};
  // Without this, GetTess would answer null for the two curve types and the stored value could not
  // be compared.
  model->SetLockViewCurveTess(0);
  model->SetLockRendCurveTess(0);
  // Differs from every default and preset used here, so the first SetTess of each type is a real
  // change.
  const TessApprox value(3, 1, 2, 3, 1, 1, 6, 0.5f);
  for (const SetTessCase& c : cases) {
    SCOPED_TRACE(c.type);
    holder.ClearLog();
    surface->displays = curve->displays = 0;
    EXPECT_EQ(RecordsOf([&] { model->SetTess(value, c.type, 0); }), 1);
    EXPECT_TRUE(Same(model->GetTess(c.type), value));
    EXPECT_EQ(surface->displays, c.viewType ? 1 : 0);
    // Even the curve view record leaves curve displays alone. Only surface displays follow these
    // records; curves follow the record set by SetZqCurveApprox.
    EXPECT_EQ(curve->displays, 0);
    EXPECT_GT(ModelChanges(), 0);

    // The same value again: nothing at all.
    holder.ClearLog();
    surface->displays = 0;
    EXPECT_EQ(RecordsOf([&] { model->SetTess(value, c.type, 0); }), 0);
    EXPECT_EQ(surface->displays, 0);
    EXPECT_EQ(ModelChanges(), 0);

    // noUndo: no record and no model invalidation, but viewport displays still follow.
    TessApprox other = value;
    // One changed field is enough to get past the check that skips an unchanged value.
    other.maxTris = 77;
    holder.ClearLog();
    EXPECT_EQ(RecordsOf([&] { model->SetTess(other, c.type, 1); }), 0);
    EXPECT_TRUE(Same(model->GetTess(c.type), other));
    EXPECT_EQ(surface->displays, c.viewType ? 1 : 0);
    EXPECT_EQ(ModelChanges(), 0);
  }
  // Types without a record store nothing, record nothing and invalidate nothing.
  holder.ClearLog();
  surface->displays = 0;
  EXPECT_EQ(RecordsOf([&] {
              model->SetTess(value, static_cast<KxApproxType>(5), 0);
              model->SetTess(value, static_cast<KxApproxType>(-1), 0);
            }),
            0);
  EXPECT_EQ(ModelChanges(), 0);
  EXPECT_EQ(surface->displays, 0);
}

// Uses TessLocked to follow whether the displacement record exists: absent at first, made by
// SetTess, removed by ClearTess, then made again as a side effect of a render preset.
TEST_F(KxModelTessellationTest, DisplacementRecordComesWithSetTessOrTheRenderPresetAndGoesWithClearTess) {
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  model->SetTess(kSurfDispPreset1, KxApproxSurfDisp, 0);
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 1);
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfDisp), kSurfDispPreset1));
  model->ClearTess(KxApproxSurfDisp);
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  // Once its own record is gone, the displacement type falls back to the surface render record
  // again.
  EXPECT_EQ(model->GetTess(KxApproxSurfDisp), model->GetTess(KxApproxSurfRend));
  ASSERT_EQ(model->SetRendPreset(KxTessPreset1), Kx::Success);
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 1);
}

TEST_F(KxModelTessellationTest, ViewPresetKeepsTheUnkeyedFieldsAndLeavesTheCurveRecords) {
  // Starts from preset 2 and gives isoU, isoV and aux values no preset here has, so it is plain
  // afterwards whether they were kept or overwritten.
  TessApprox current = kSurfViewPreset2;
  current.isoU = 7;
  current.isoV = 9;
  current.aux = 2;
  model->SetTess(current, KxApproxSurfView, 1);
  model->SetLockViewCurveTess(0);
  // A copy, not the pointer, so that a later change to the model's record could not also change
  // the value it is compared with.
  const TessApprox curveView = *model->GetTess(KxApproxCurveView);
  // Read again from the store at each call.
  PutSection(L"SurfViewTessPreset1", {{L"Dist", 33}});
  holder.ClearLog();
  surface->displays = curve->displays = 0;
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(model->SetViewPreset(KxTessPreset1), Kx::Success); }), 1);
  // The result has three sources: built-in preset 1, the stored dist of 33 on top of it, and the
  // 7, 9 and 2 the record had before the call.
  TessApprox expected = kSurfViewPreset1;
  expected.dist = 33;
  expected.isoU = 7;
  expected.isoV = 9;
  expected.aux = 2;
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), expected));
  EXPECT_TRUE(Same(model->GetTess(KxApproxCurveView), curveView));
  EXPECT_EQ(surface->displays, 1);
  EXPECT_EQ(curve->displays, 0);
  EXPECT_GT(ModelChanges(), 0);
}

TEST_F(KxModelTessellationTest, RenderPresetSetsTheThreeRenderRecordsWithoutTouchingDisplays) {
  // Needed only so that GetTess shows the curve render record below.
  model->SetLockRendCurveTess(0);
  holder.ClearLog();
  surface->displays = curve->displays = 0;
  // Three render records change, but the hold gains a single record, because one snapshot of the
  // model covers them all.
  EXPECT_EQ(RecordsOf([&] { EXPECT_EQ(model->SetRendPreset(KxTessPreset1), Kx::Success); }), 1);
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfRend), kSurfRendPreset1));
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfDisp), kSurfDispPreset1));
  EXPECT_TRUE(Same(model->GetTess(KxApproxCurveRend), kCurveRendPreset1));
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset2));
  EXPECT_EQ(surface->displays + curve->displays, 0);
  EXPECT_GT(ModelChanges(), 0);
  // A missing curve render record is made.
  model->ClearTess(KxApproxCurveRend);
  // Called with no hold open, which must work just as well.
  model->SetRendPreset(KxTessPreset2);
  EXPECT_TRUE(Same(model->GetTess(KxApproxCurveRend), kCurveRendPreset2));
}

TEST_F(KxModelTessellationTest, PresetNumbersOutsideTheRangeAreRefused) {
  // 3 is the first number past the end, since presets are numbered 0 to 2.
  for (int preset : {3, -1, 7}) {
    SCOPED_TRACE(preset);
    holder.ClearLog();
    const int records = RecordsOf([&] {
      EXPECT_EQ(model->SetViewPreset(static_cast<KxTessellationPreset>(preset)), Kx::Failure);
      EXPECT_EQ(model->SetRendPreset(static_cast<KxTessellationPreset>(preset)), Kx::Failure);
    });
    EXPECT_EQ(records, 0);
    EXPECT_EQ(ModelChanges(), 0);
    EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset2));
    EXPECT_TRUE(Same(model->GetTess(KxApproxSurfRend), kSurfRendPreset2));
    // A refused render preset must stop before it makes the displacement record, not only before
    // it overwrites the existing ones.
    EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  }
}

TEST_F(KxModelTessellationTest, UndoOfAViewPresetRestoresThePreviousRecordsAndTheDisplays) {
  theHold.Begin();
  model->SetViewPreset(KxTessPreset3);
  theHold.Accept();
  ASSERT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset3));
  surface->displays = 0;
  ASSERT_TRUE(theHold.Restore());
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset2));
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfRend), kSurfRendPreset2));
  // Restoring has to invalidate surface displays itself, as the setter is not called again. Redo
  // does the same, which gives the count of 2 below.
  EXPECT_EQ(surface->displays, 1);
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset3));
  EXPECT_EQ(surface->displays, 2);
}

TEST_F(KxModelTessellationTest, UndoOfARenderPresetRemovesTheRecordsItMade) {
  // Done before the hold opens, so the preset has to make both the curve render and the
  // displacement record, and undo has to remove both again.
  model->ClearTess(KxApproxCurveRend);
  theHold.Begin();
  model->SetRendPreset(KxTessPreset1);
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  // Nothing in this test clears the render lock, so the 0 shows that the curve render record is
  // gone: a set lock alone does not make TessLocked answer 1.
  EXPECT_EQ(model->TessLocked(KxApproxCurveRend), 0);
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfRend), kSurfRendPreset2));
  ASSERT_TRUE(theHold.Redo());
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfDisp), kSurfDispPreset1));
}

TEST_F(KxModelTessellationTest, LockSettersRecordAndInvalidateEvenWhenUnchangedAndUndoRestoresTheLock) {
  holder.ClearLog();
  // The view lock is already 1. SetTess would skip an equal value, but the lock setters record and
  // invalidate regardless.
  EXPECT_EQ(RecordsOf([&] { model->SetLockViewCurveTess(1); }), 1);
  EXPECT_EQ(surface->displays, 1);
  EXPECT_GT(ModelChanges(), 0);
  theHold.Begin();
  model->SetLockRendCurveTess(0);
  theHold.Accept();
  EXPECT_EQ(model->GetLockRendCurveTess(), 0);
  // Reset so that the count below belongs to Restore alone.
  surface->displays = 0;
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->GetLockRendCurveTess(), 1);
  // The lock decides which records surface displays use, so their displays are cleared.
  EXPECT_EQ(surface->displays, 1);
}

TEST_F(KxModelTessellationTest, KernelCurveRecordInvalidatesCurveDisplaysAndUndoes) {
  holder.ClearLog();
  // Equal to the record a new model starts with, so neither a record nor a message may result.
  EXPECT_EQ(RecordsOf([&] { model->SetZqCurveApprox(KxZqCurveApprox(0, 1, 8)); }), 0);
  EXPECT_EQ(ModelChanges(), 0);
  EXPECT_EQ(RecordsOf([&] { model->SetZqCurveApprox(KxZqCurveApprox(2, 0, 12)); }), 1);
  EXPECT_EQ(model->GetZqCurveApprox(), KxZqCurveApprox(2, 0, 12));
  EXPECT_EQ(curve->displays, 1);
  EXPECT_EQ(surface->displays, 0);
  // Undoes the second RecordsOf call, whose hold was accepted with the one record in it.
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->GetZqCurveApprox(), KxZqCurveApprox(0, 1, 8));
  // One invalidation from the setter and one from the undo, while surfaces stay untouched
  // throughout.
  EXPECT_EQ(curve->displays, 2);
  EXPECT_EQ(surface->displays, 0);
}

TEST_F(KxModelTessellationTest, SettingsChunksRoundTripAndAShortLevelFails) {
  // The settings are chosen to differ from a new model's defaults, so that the loaded model can
  // only match by reading them from the chunks.
  model->SetTess(TessApprox(1, 2, 3, 4, 1, 1, 2, 0.5f), KxApproxSurfView, 1);
  model->SetTess(kSurfDispPreset1, KxApproxSurfDisp, 1);
  model->ClearTess(KxApproxCurveView);
  model->SetLockRendCurveTess(0);
  model->SetZqCurveApprox(KxZqCurveApprox(2, 0, 12));
  ChunkWriter w;
  ASSERT_EQ(model->SaveTessSettings(&w), IOResultOk);
  {
    ChunkReader r(w.Bytes());
    std::vector<unsigned short> ids;
    // Each entered chunk must be left before the next can be entered. The loop ends at the first
    // EnterChunk that finds no further chunk.
    while (r.EnterChunk() == IOResultOk) {
      ids.push_back(r.EnteredChunkId());
      r.LeaveChunk();
    }
    // The order is part of the format: loading expects these three chunks one after another.
    EXPECT_EQ(ids, (std::vector<unsigned short>{5000, 6000, 4000}));
  }
  KxModel* other = NewModel();
  ChunkReader r(w.Bytes());
  ASSERT_EQ(other->LoadTessSettings(&r), IOResultOk);
  // Compares what both models answer for every type, counting two null answers as equal, as for
  // the locked curve view.
  for (int type = 0; type <= 4; ++type) {
    const TessApprox* a = model->GetTess(static_cast<KxApproxType>(type));
    const TessApprox* b = other->GetTess(static_cast<KxApproxType>(type));
    EXPECT_TRUE(a == nullptr ? b == nullptr : Same(b, *a)) << type;
  }
  EXPECT_EQ(other->GetLockRendCurveTess(), 0);
  EXPECT_EQ(other->GetLockViewCurveTess(), 1);
  EXPECT_EQ(other->GetZqCurveApprox(), KxZqCurveApprox(2, 0, 12));

  // Two of the three chunks: the third one's absence is the stream's error.
  ChunkWriter shortWriter;
  shortWriter.StartChunk(5000);
  shortWriter.FinishChunk();
  shortWriter.StartChunk(6000);
  shortWriter.FinishChunk();
  ChunkReader shortReader(shortWriter.Bytes());
  EXPECT_NE(NewModel()->LoadTessSettings(&shortReader), IOResultOk);
}

TEST_F(KxModelTessellationTest, ModelSnapshotRestoresListLengthNextIdAndSettings) {
  KxUndoBuffer buffer;
  {
    // The saver is closed by the end of this block, before anything reads the buffer.
    KxUndoISave save(&buffer);
    ASSERT_EQ(model->SaveState(&save, TRUE), IOResultOk);
  }
  const int count = model->ObjectListCount();
  const unsigned long next = model->NextPersistentId();
  // Adds one list entry and uses up one id after the snapshot was taken, so loading has something
  // to drop.
  auto* extra = new coretest::TestNamed(model);
  model->SetViewPreset(KxTessPreset1);
  model->SetTess(kSurfDispPreset1, KxApproxSurfDisp, 1);
  surface->displays = 0;
  holder.ClearLog();
  KxUndoILoad load(&buffer);
  ASSERT_EQ(model->LoadState(&load, TRUE), IOResultOk);
  // Loading must read exactly as many bytes as saving wrote; otherwise whatever follows in the
  // buffer would be read from the wrong place.
  EXPECT_EQ(load.BytesLeftInChunk(), 0u);
  EXPECT_EQ(model->ObjectListCount(), count);
  // The next persistent id never goes back: the id the dropped entry had is not given again.
  EXPECT_EQ(model->NextPersistentId(), next + 1);
  // The dropped entry let go of the model's reference, its only one.
  EXPECT_FALSE(coretest::IsAlive(extra));
  EXPECT_TRUE(Same(model->GetTess(KxApproxSurfView), kSurfViewPreset2));
  EXPECT_EQ(model->TessLocked(KxApproxSurfDisp), 0);
  EXPECT_EQ(surface->displays, 1);
  EXPECT_GT(ModelChanges(), 0);
}

TEST_F(KxModelTessellationTest, SnapshotAskingForALongerListThanTheModelHadIsRefused) {
  new coretest::TestNamed(model);
  const int count = model->ObjectListCount();
  // One entry too many, the largest 32-bit value and a negative length. Each must be refused
  // before the list is touched, so the length is checked again after every try.
  for (int32_t asked : {count + 1, 0x7FFFFFFF, -1}) {
    // 13 bytes' worth of snapshot: a list length and the next id, nothing behind them.
    KxUndoBuffer buffer;
    const int32_t next = 1;
    // The snapshot begins with the list length, followed by the next id.
    ASSERT_TRUE(buffer.AppendWord(&asked, 4));
    ASSERT_TRUE(buffer.AppendWord(&next, 4));
    KxUndoILoad load(&buffer);
    EXPECT_EQ(model->LoadState(&load, TRUE), IOResultError) << asked;
    EXPECT_EQ(model->ObjectListCount(), count) << asked;
  }
}

}  // namespace

// A settings edit records the model's snapshot before an object registered in the same hold takes the
// next id. Undoing the hold must not hand that id out again.
TEST_F(KxModelTessellationTest, UndoneRegistrationsIdIsNotGivenAgain) {
  theHold.Begin();
  // Makes the hold's model snapshot while the next id is 3, since the two counters have 1 and 2.
  // The object registered below then takes 3, and restoring that snapshot must not set the next id
  // back to 3.
  ASSERT_EQ(model->SetViewPreset(KxTessPreset1), Kx::Success);
  auto* undone = new coretest::TestNamed(model);
  // Read before the undo, while the object is still registered.
  const unsigned long undoneId = undone->PersistentId();
  theHold.Accept();
  ASSERT_TRUE(theHold.Restore());
  EXPECT_EQ(model->GetObject(undoneId), nullptr);

  theHold.Begin();
  auto* later = new coretest::TestNamed(model);
  theHold.Accept();
  EXPECT_GT(later->PersistentId(), undoneId);
  EXPECT_EQ(model->GetObject(later->PersistentId()), later);
  // Drops the undo records, and with them what they keep alive, before the fixture's model goes
  // away.
  theHold.Flush();
}
