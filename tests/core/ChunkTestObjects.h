// Test-only objects of every base level that scene files can recreate (each has a class id of its own
// and a loading factory in the class registry): a plain KxObject, a non-referenced object, a named
// object with object slots (the core tests' TestNamed) and a geometry object. Also small helpers to
// write a body by hand and to read one back through a chunk reader with fix-ups and callbacks run.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "CoreTestObjects.h"
#include "core/KxClassIds.h"
#include "core/KxCommonChunks.h"
#include "core/KxGeometry.h"
#include "core/KxNonReferencedObject.h"
#include "core/KxObject.h"
#include "host/ChunkStream.h"
#include "host/ClassRegistry.h"

namespace chunktest {

constexpr HostClassId kSavedObjectClass(0x7E57C0DEu, 0x101u);
constexpr HostClassId kSavedCVClass(0x7E57C0DEu, 0x102u);
constexpr HostClassId kSavedNamedClass(0x7E57C0DEu, 0x103u);
constexpr HostClassId kSavedGeometryClass(0x7E57C0DEu, 0x104u);

// The KxObject level alone (not registered with a model even when it has one).
class SavedObject : public KxObject {
 public:
  SavedObject() = default;
  explicit SavedObject(KxModel* model) : KxObject(model, Kx::KxObjectType) {}
  KxRuntimeTypeable* Copy() const override { return new SavedObject(*this); }
  HostClassId ClassID() override { return kSavedObjectClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
};

// The non-referenced branch; the model constructor registers.
class SavedCV : public KxNonReferencedObject {
 public:
  SavedCV() = default;
  explicit SavedCV(KxModel* model) : KxNonReferencedObject(model, Kx::KxNonReferencedObjectType) {}
  KxRuntimeTypeable* Copy() const override { return new SavedCV(*this); }
  HostClassId ClassID() override { return kSavedCVClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
};

class SavedNamed : public coretest::TestNamed {
 public:
  SavedNamed() = default;
  explicit SavedNamed(KxModel* model) : TestNamed(model) {}
  SavedNamed(KxModel* model, const wchar_t* name) : TestNamed(model, name) {}
  KxRuntimeTypeable* Copy() const override { return new SavedNamed(*this); }
  HostClassId ClassID() override { return kSavedNamedClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
};

class SavedGeometry : public KxGeometry {
 public:
  SavedGeometry() = default;
  SavedGeometry(KxModel* model, const wchar_t* name) : KxGeometry(model, Kx::KxGeometryType, name) {}
  KxRuntimeTypeable* Copy() const override { return new SavedGeometry(*this); }
  Box3* GenerateBoundingBox(int) override { return nullptr; }
  HostClassId ClassID() override { return kSavedGeometryClass; }
  uint32_t SuperClassID() override { return kKxSuperClassId; }
};

inline const bool kRegistered = [] {
  ClassRegistry::Register(kSavedObjectClass, kKxSuperClassId,
                          [] { return (ReferenceTarget*)new SavedObject(); });
  ClassRegistry::Register(kSavedCVClass, kKxSuperClassId, [] { return (ReferenceTarget*)new SavedCV(); });
  ClassRegistry::Register(kSavedNamedClass, kKxSuperClassId,
                          [] { return (ReferenceTarget*)new SavedNamed(); });
  ClassRegistry::Register(kSavedGeometryClass, kKxSuperClassId,
                          [] { return (ReferenceTarget*)new SavedGeometry(); });
  return true;
}();

// The bytes of a body written by hand.
inline std::vector<uint8_t> Body(const std::function<void(ChunkWriter&)>& write) {
  ChunkWriter w;
  write(w);
  return w.TakeBytes();
}

// Chunk 2000 as an object would write it.
inline void WriteObjectChunk(ChunkWriter& w, int32_t autoCreated, int32_t renderable, int32_t visible,
                             int32_t modelRef, uint32_t persistentId) {
  w.StartChunk(kKxObjectChunk);
  w.WriteInt32(autoCreated);
  w.WriteInt32(renderable);
  w.WriteInt32(visible);
  w.WriteInt32(modelRef);
  w.WriteUInt32(persistentId);
  w.FinishChunk();
}

// An empty owner set in the id-list layout.
inline void WriteEmptyOwners(ChunkWriter& w) {
  w.StartChunk(2410);
  w.StartChunk(2700);
  w.WriteInt32(0);
  w.FinishChunk();
  w.FinishChunk();
}

// Loads bytes into target with a reader whose reference table is table, then runs the fix-ups and
// the post-load callbacks as a scene load would. Returns Load's result.
inline IOResult LoadInto(ReferenceTarget* target, const std::vector<uint8_t>& bytes,
                         std::vector<ReferenceTarget*> table = {}, unsigned codePage = 65001) {
  ChunkReader reader(bytes);
  reader.SetNarrowCodePage(codePage);
  reader.SetReferenceTable(std::move(table));
  const IOResult r = target->Load(&reader);
  EXPECT_TRUE(reader.RunPointerFixups());
  EXPECT_TRUE(reader.RunPostLoadCallbacks());
  return r;
}

}  // namespace chunktest
