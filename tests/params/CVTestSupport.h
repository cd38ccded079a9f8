// Test support for the control vertices: a small owner object that stands in for a CV curve (an n x 1
// grid) or a CV surface, with a placement of its own, a count of the invalidations that reach it and
// saved data of its own; a fixture with helpers to move vertices, read them back, save and load the
// whole model and undo whole edits.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ParamsTestSupport.h"
#include "core/KxClassIds.h"
#include "core/KxMasterControl.h"
#include "core/KxNamedObject.h"
#include "core/KxObjectId2dArray.h"
#include "host/ClassRegistry.h"
#include "host/Hold.h"
#include "host/MasterPointControl.h"
#include "host/SceneFile.h"
#include "host/Streams.h"
#include "params/KxCV.h"
#include "params/KxNonDependentCV.h"
#include "params/KxNonDependentCVLite.h"

namespace cvtest {

constexpr HostClassId kTestOwnerClass(0x7E57C0DEu, 0x201u);
constexpr unsigned short kTestOwnerChunk = 0x7E01;

// An owner stand-in's own chunk id: its kind (int32) and its grid.
inline IOResult SaveKindAndGrid(ISave* isave, unsigned short id, Kx::Types kind,
                                const KxObjectId2dArray& grid) {
  isave->StartChunk(id);
  int32_t code = kind;
  isave->WriteBytes(&code, 4, nullptr);
  const IOResult r = grid.Save(isave);
  isave->FinishChunk();
  return r;
}

// Reads the chunk SaveKindAndGrid writes, whatever its id.
inline IOResult LoadKindAndGrid(ILoad* iload, Kx::Types& kind, KxObjectId2dArray& grid) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  int32_t code = 0;
  iload->ReadBytes(&code, 4, nullptr);
  kind = static_cast<Kx::Types>(code);
  r = grid.Load(iload);
  iload->LeaveChunk();
  return r;
}

// A CV curve (kind 317) or CV surface (kind 421) in miniature: the vertex grid, a placement and the
// count of invalidations. Saves its kind, grid and placement translation.
class TestOwner : public KxNamedObject, public KxCVGridOwner {
 public:
  TestOwner() = default;
  TestOwner(KxModel* model, const wchar_t* name, Kx::Types kind, int size1, int size2)
      : KxNamedObject(model, kind, name), m_kind(kind), m_grid(size1, size2) {}

  Kx::Types Type() const override { return m_kind; }
  int IsKindOf(Kx::Types c) const override {
    if (c == m_kind) return 1;
    if (m_kind == Kx::KxWholeCVCurveType && (c == Kx::KxCVCurveType || c == Kx::KxCurveType)) return 1;
    if (m_kind == Kx::KxCVSurfaceType && c == Kx::KxSurfaceType) return 1;
    return KxNamedObject::IsKindOf(c);
  }
  KxRuntimeTypeable* Copy() const override { return nullptr; }

  const KxObjectId2dArray& GetCVArray() const override { return m_grid; }
  ReferenceTarget* GetTransformId() const override { return m_transformId; }
  KxObjectId2dArray& Grid() { return m_grid; }
  void SetTransformId(ReferenceTarget* id) { m_transformId = id; }

  // The placement the owner's vertices live in.
  void SetPlacement(const TqGeMatrix3d& m) {
    m_placement = m;
    Invalidate(0);
  }
  TqGeMatrix3d GetTransform(int, Interval&) override { return m_placement; }

  void Invalidate(int stopIfInvalid) override {
    ++m_invalidations;
    KxNamedObject::Invalidate(stopIfInvalid);
  }
  // Valid again, so the next vertex change reaches the owner.
  void Rebuilt() { SetValidity(InfiniteTimeInterval); }
  int Invalidations() const { return m_invalidations; }

  HostClassId ClassID() override { return kTestOwnerClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }

  IOResult Save(ISave* isave) override {
    const IOResult r = KxNamedObject::Save(isave);
    return r != IOResultOk ? r : SaveKindAndGrid(isave, kTestOwnerChunk, m_kind, m_grid);
  }
  IOResult Load(ILoad* iload) override {
    const IOResult r = KxNamedObject::Load(iload);
    return r != IOResultOk ? r : LoadKindAndGrid(iload, m_kind, m_grid);
  }

 private:
  Kx::Types m_kind = Kx::KxWholeCVCurveType;
  KxObjectId2dArray m_grid{0, 1};
  TqGeMatrix3d m_placement;
  ReferenceTarget* m_transformId = nullptr;
  int m_invalidations = 0;
};

inline const bool kOwnerRegistered = [] {
  ClassRegistry::Register(kTestOwnerClass, kKxSuperClassId, [] { return (ReferenceTarget*)new TestOwner(); });
  // The model itself is loaded as its loading form; its own chunks are not part of these tests.
  ClassRegistry::Register(kKxModelClassId, kKxSuperClassId, [] { return (ReferenceTarget*)new KxModel(1); });
  return true;
}();

inline TqGeMatrix3d Translation(double x, double y, double z) {
  TqGeMatrix3d m;
  m.setToTranslation(TqGeVector3d(x, y, z));
  return m;
}

class CVFixture : public paramstest::ParamsFixture {
 protected:
  // A curve owner with the given vertices in its n x 1 grid, each listing it as owner.
  TestOwner* MakeCurve(const wchar_t* name, const std::vector<KxCV*>& cvs) {
    auto* owner = new TestOwner(m_model, name, Kx::KxWholeCVCurveType, static_cast<int>(cvs.size()), 1);
    for (size_t i = 0; i < cvs.size(); ++i) {
      owner->Grid().Set(static_cast<int>(i), 0, cvs[i]->ObjectId());
      cvs[i]->AddOwner(owner->ObjectId());
    }
    owner->Rebuilt();
    return owner;
  }

  static ZqControlVertex At(KxCV* cv, int t) {
    Interval valid = InfiniteTimeInterval;
    ZqControlVertex* v = cv->GetCV(t, valid);
    return v != nullptr ? *v : ZqControlVertex(NAN, NAN, NAN, NAN);
  }

  // Runs edit inside one accepted hold.
  template <class Edit>
  static void Undoable(Edit edit) {
    theHold.Begin();
    edit();
    theHold.Accept(L"edit");
  }

  // Saves the model and loads it back; the loaded model is held by the fixture.
  KxModel* SavedAndLoaded(std::string* error = nullptr) {
    std::vector<uint8_t> bytes;
    std::string text;
    EXPECT_TRUE(SceneFile::Save(m_model, bytes, {}, &text)) << text;
    ReferenceTarget* loaded = SceneFile::Load(bytes, &text);
    if (error != nullptr) *error = text;
    if (loaded == nullptr) return nullptr;
    Held(loaded);
    return dynamic_cast<KxModel*>(loaded);
  }

  // The objects of model of class T, in list order.
  template <class T>
  static std::vector<T*> ObjectsOf(KxModel* model) {
    std::vector<T*> out;
    for (int i = 0; i < model->ObjectListCount(); ++i) {
      if (auto* o = dynamic_cast<T*>(model->ObjectListEntry(i))) out.push_back(o);
    }
    return out;
  }

  static MasterPointControl* Master(KxModel* model) {
    return dynamic_cast<MasterPointControl*>(model->MasterControl()->MasterController());
  }
};

inline ::testing::AssertionResult NearCV(const ZqControlVertex& a, const ZqControlVertex& b,
                                         double tol = 1e-5) {
  if (std::abs(a.x - b.x) <= tol && std::abs(a.y - b.y) <= tol && std::abs(a.z - b.z) <= tol &&
      std::abs(a.w - b.w) <= tol)
    return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ", " << a.w << ") != ("
                                       << b.x << ", " << b.y << ", " << b.z << ", " << b.w << ")";
}

}  // namespace cvtest
