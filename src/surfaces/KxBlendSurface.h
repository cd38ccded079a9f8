// KxBlendSurface (type 406): a dependent surface bridging two boundaries with the kernel's G1 cubic
// blend. Each input (from, to) is a surface edge (a surface and a kernel edge id) or a curve, so four
// builds exist: edge to edge, curve to curve and the two mixed ones. Two animatable tensions (KxReal
// "Tension 1" and "Tension 2", auto-created, positive) scale how far the blend follows each input's
// cross tangent; reverse-input flags run an input the other way, reverse-tangent flags turn its tangent
// around, and a normalised start parameter per input gives the seam on a closed curve.
//
// When an input surface is replaced by another surface the stored edge id moves to the corresponding
// edge of the successor. A blend takes part in the model's walk over surfaces connected by blends.
//
// References after the surface base's: from input, to input, tension 1, tension 2. Saved data: the
// surface chunks, then 2110 {2115 {int32 reverse input 0, 1, reverse tangent 0, 1; f64 start 0, 1};
// from edge id; to edge id}. Older files carry 2000 (2010 or 2015 inside) or 1000. Undo snapshot: the
// surface state, the four flags, both starts, both edge ids.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "kernel/ZqSurfaceEdgeId.h"
#include "surfaces/KxSurface.h"

class KxCurve;
class KxReal;

constexpr unsigned short kKxBlendSurfaceChunk = 2110;
constexpr unsigned short kKxBlendSurfaceFlagsChunk = 2115;
constexpr unsigned short kKxBlendSurfaceOlderChunk = 2000;
constexpr unsigned short kKxBlendSurfaceOlderReverseChunk = 2010;
constexpr unsigned short kKxBlendSurfaceOlderFlagsChunk = 2015;
constexpr unsigned short kKxBlendSurfaceOldestChunk = 1000;

class KX_API KxBlendSurface : public KxSurface {
  KX_RUNTIME_TYPE(KxBlendSurface, KxSurface, Kx::KxBlendSurfaceType)

 public:
  // Loading form: no inputs, no tensions, default edge ids, starts 0, flags 0.
  KxBlendSurface();
  // Registers with model under 406, references the inputs and makes both tensions (1.0). Edge ids not
  // given stay default; starts 0, flags 0.
  KxBlendSurface(KxModel* model, KxSurface* from, ZqSurfaceEdgeId fromEdge, KxSurface* to,
                 ZqSurfaceEdgeId toEdge);
  KxBlendSurface(KxModel* model, KxCurve* from, KxCurve* to);
  KxBlendSurface(KxModel* model, KxSurface* from, ZqSurfaceEdgeId fromEdge, KxCurve* to);
  KxBlendSurface(KxModel* model, KxCurve* from, KxSurface* to, ZqSurfaceEdgeId toEdge);
  // The surface part and every own field (the same inputs and tensions); no registration.
  KxBlendSurface(const KxBlendSurface& other);
  KxBlendSurface& operator=(const KxBlendSurface& other);
  ~KxBlendSurface() override;

  // The stored inputs, whatever their kind (a surface or a curve).
  KxObject* InputFromSurface() const { return m_from; }
  KxObject* InputToSurface() const { return m_to; }
  // The from input for i 0, the to input for any other i.
  KxObject* GetSurface(int i) const { return i == 0 ? m_from : m_to; }
  using KxSurface::GetSurface;
  ZqSurfaceEdgeId InputFromEdgeId() const { return m_fromEdge; }
  ZqSurfaceEdgeId InputToEdgeId() const { return m_toEdge; }
  ZqSurfaceEdgeId GetEdgeId(int i) const { return i == 0 ? m_fromEdge : m_toEdge; }
  // Undo record, input and its edge id (kept but unused for a curve) stored, geometry invalidation.
  // Failure, nothing changed, for an input that is not a surface or a curve, or one built on this blend.
  Kx::Status SetInputFromSurface(KxObject* input, ZqSurfaceEdgeId edge);
  Kx::Status SetInputToSurface(KxObject* input, ZqSurfaceEdgeId edge);
  // p clamped to [0, 1]; undo record, store, geometry invalidation. Failure, nothing changed, for i
  // outside 0 and 1 or a p that is not finite.
  Kx::Status SetInputStartParameter(int i, double p);
  // Start 0 or 1; 0.0 for any other i.
  double InputStartParameter(int i) const;
  // i 0: tension 1, i 1: tension 2. An unchanged value records nothing; otherwise undo record, the
  // tension set at t, geometry invalidation. Failure for any other i or an unusable value.
  Kx::Status SetTension(int t, int i, double v);
  // The tension's value at t (a stored value of zero or less reads 1e-30); 0.0 for any other i.
  double GetTension(int t, int i);
  // The tension's id; null for any other i.
  ReferenceTarget* GetTensionId(int i) const;
  // i 0 or 1: a changed flag records undo, is stored and invalidates the geometry. Failure, nothing
  // changed, for any other i.
  Kx::Status SetReverseInputDirection(int i, int flag);
  Kx::Status SetReverseTangentDirection(int i, int flag);
  // The flag; 0 for any other i.
  int ReverseInputDirection(int i) const;
  int ReverseTangentDirection(int i) const;

  // --- Overrides. ---

  KxRuntimeTypeable* Copy() const override;
  // The blend of the two inputs at t (null when an input is missing, of another kind or cannot be built,
  // or the kernel refuses).
  ZqSurface* ComputeSurface(int t, Interval& valid) override;
  // An input surface replaced by a surface: its edge id moves to the successor's corresponding edge.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override;
  // Reached from this blend or either input: adds this blend and each input that is a surface, walks
  // on through both inputs and to the dependents; leaves the set again when it has been trimmed.
  void CollectConnectedSurfaces(KxObjectIdSet& set) override;
  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Both inputs, then what each of them adds.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // 0: the blend facade (cached); others as every surface.
  KxUIObject* UIObject(int kind) override;

  int ReferenceSlotCount() override;
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Anything of another kind (a damaged file) leaves the slot empty.
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;

  IOResult Save(ISave* isave) override;
  // The surface chunks, then 2110, 2000, 1000 or any other chunk (skipped). A short or damaged chunk
  // gives IOResultError with the own fields unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  KxBlendSurface(KxModel* model, KxObject* from, KxObject* to, ZqSurfaceEdgeId fromEdge,
                 ZqSurfaceEdgeId toEdge);
  int FromSlot() { return KxSurface::ReferenceSlotCount(); }
  Kx::Status SetInput(int which, KxObject* input, ZqSurfaceEdgeId edge);
  KxReal* Tension(int i) const;
  Kx::Status SetFlag(int32_t& flag, int value);
  // Whether candidate may become an input: a surface or a curve, not this blend nor built on it.
  bool CanTake(KxObject* candidate);

  KxObject* m_from = nullptr;
  KxObject* m_to = nullptr;
  KxReal* m_tension1 = nullptr;
  KxReal* m_tension2 = nullptr;
  ZqSurfaceEdgeId m_fromEdge;
  ZqSurfaceEdgeId m_toEdge;
  double m_start[2] = {0.0, 0.0};
  int32_t m_reverseInput[2] = {0, 0};
  int32_t m_reverseTangent[2] = {0, 0};
};
