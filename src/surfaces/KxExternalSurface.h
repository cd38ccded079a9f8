// KxExternalSurface (type 407): the read-only proxy, in this model, of a surface of another model
// reached through an external-model link (KxExternalModel). It finds its defining surface again by
// persistent id (or, made by index, by the other model's reference index) and shows that surface's
// kernel surface moved by the link's transform. It is neither animated nor transformable by itself:
// everything that changes it comes from the other model or the link's placement, and reaches it through
// the link (its only reference).
//
// Its normal is the defining surface's flipped by the proxy's own flip flag; its material is the
// defining surface's. When the defining surface has texture coordinates on channel 0, the proxy's
// kernel surface and meshes carry the defining surface's texture channels; nothing is copied into this
// model for it. Every build runs under the process-wide lock.
//
// Made auto-created by its link, it is deleted with it (unless another object owns it), never as an
// auto-created parent of another object; deleting it takes it out of its link's proxy set, and the last
// proxy takes the link with it. When the link goes, the proxy tells its own dependents that it is going
// too rather than turning into free geometry.
//
// Chunks (after the surface's): 1020 {int32 index; uint32 persistent id; int32 use-textures flag};
// older 1010 {index; persistent id} and 1000 {index}. Undo snapshot: the surface's, then the flag.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "surfaces/KxSurface.h"

class KxExternalModel;

constexpr unsigned short kKxExternalSurfaceChunk = 1020;
constexpr unsigned short kKxExternalSurfaceOlderChunk = 1010;
constexpr unsigned short kKxExternalSurfaceOldestChunk = 1000;

class KX_API KxExternalSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxExternalSurface, KxSurface, Kx::KxExternalSurfaceType)

 public:
  // Loading form: no link, index -1, persistent id 0, use-textures 1; no registration.
  KxExternalSurface();
  // Registers with model under 407; link becomes the link; the defining surface is the object at
  // reference index of the other model at time 0, whose persistent id is kept (0 when there is none
  // there, so the proxy goes on looking by index).
  KxExternalSurface(KxModel* model, KxExternalModel* link, int index);
  // Registers with model under 407; link becomes the link; the defining surface is the surface of the
  // other model with persistentId (index 0).
  KxExternalSurface(KxModel* model, KxExternalModel* link, unsigned long persistentId);
  // The surface part, the link pointer (re-pointed by the model's copies), index, id and flag.
  KxExternalSurface(const KxExternalSurface& other);
  KxExternalSurface& operator=(const KxExternalSurface& other);

  KxRuntimeTypeable* Copy() const override;

  KxExternalModel* GetExternalModel() const { return m_link; }
  int Index() const { return m_index; }
  unsigned long SourcePersistentId() const { return m_persistentId; }
  // The surface of the other model this proxy shows at t; null when it no longer exists.
  KxSurface* DefiningSurface(int t);

  int UseTexturesFromDefiningSurface() const { return m_useTextures; }
  // A change records undo, is stored and invalidates the surface.
  void SetUseTexturesFromDefiningSurface(int on);

  // The defining surface's material (looked up at time 0); 1 without one.
  int MaterialId() override;
  // Passed to the defining surface (looked up at time 0); nothing without one.
  void SetMaterialId(int id) override;

  // The cached kernel surface, else a new build under the process-wide lock: the defining surface's
  // reversed by the defining surface's flip flag XOR the proxy's own, with the defining surface's
  // material id, and its texture channels when it has coordinates on channel 0 (narrowing the
  // validity by their parameters). Null without a defining surface at t.
  ZqSurface* GetSurface(int t, Interval& valid) override;
  using KxSurface::GetSurface;
  // A copy of the defining surface's kernel surface at t moved by the link's matrix at t; the validity
  // is the defining surface's, the link's and its transform's.
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // The defining surface's error display (looked up at time 0) moved by the link's matrix at t.
  ZqMesh* ComputeErrorMesh(int t) override;
  PolyShape* ComputeErrorIsoLinePolyShape(int t) override;

  BOOL IsAnimated() override { return FALSE; }
  int IsTransformable(const KxObjectIdSet&) override { return 0; }
  // Leaves the link's proxy set (the link goes with its last proxy).
  void PrepareForDelete(int t) override;
  // The link is going: the proxy tells its dependents it is going too, and stays as it is.
  void DependentBeingDeleted(int t, ReferenceTarget* parent) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The surface's chunks, then one chunk: 1020, 1010 or 1000 (other ids are skipped). A short chunk
  // fails, the fields kept.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // The defining surface's channels while it has coordinates on channel 0 (looked up at t); else the
  // proxy's own.
  KxTextureChannelSet* DisplayChannels(int t) override;

 private:
  // The defining surface when its channel 0 has texture coordinates on; else null.
  KxSurface* TexturingSurface(int t);

  KxExternalModel* m_link = nullptr;
  int32_t m_index = -1;
  int32_t m_useTextures = 1;
  uint32_t m_persistentId = 0;
};
