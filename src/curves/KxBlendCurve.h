// The blend curve family: a dependent curve joining an end of one curve (the from curve) to an end of
// another (the to curve), tangent to both, built by the kernel's blend builder. Which end of each
// input it uses is a kernel end id; how far it follows each input's direction is set by two
// animatable tensions (KxReal "Tension 1" and "Tension 2", auto-created, positive, not lengths).
// The curve rebuilds when an input or a tension changes; it trims nothing.
//
// KxBlendCurve (1303) is the family class, KxWholeBlendCurve (304) builds the blend, and
// KxTrimmedBlendCurve (2303, registered as 2301) cuts a blend curve with a trim-point generator and
// hands every family operation on to its input.
//
// References of the whole form: 0 from curve, 1 to curve, 2 tension 1, 3 tension 2. Saved data:
// the curve chunks, then 1020 {from end; to end} (each as the kernel end id writes itself). Older
// files carry 1010 {double from parameter; double to parameter}: the ends are then worked out from
// those parameters once the whole file is loaded. Undo snapshot: the curve state, both ends.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "kernel/ZqCurveEndId.h"

class KxReal;

constexpr unsigned short kKxBlendEndsChunk = 1020;
constexpr unsigned short kKxBlendParametersChunk = 1010;

class KX_API KxBlendCurve : public KxCurve {
  KX_RUNTIME_TYPE(KxBlendCurve, KxCurve, Kx::KxBlendCurveType)

 public:
  KxBlendCurve() = default;
  KxBlendCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxBlendCurve(const KxBlendCurve& other) : KxCurve(other) {}

  // --- The family's operations (the trimmed form answers with its input's). ---

  virtual KxCurve* InputFromCurve() = 0;
  virtual ZqCurveEndId InputFromEnd() = 0;
  // Records undo, takes curve and end, invalidates. Failure, nothing changed, for a curve that
  // depends on this blend (it would become its own parent).
  virtual Kx::Status SetInputFromCurve(KxCurve* curve, ZqCurveEndId end) = 0;
  virtual KxCurve* InputToCurve() = 0;
  virtual ZqCurveEndId InputToEnd() = 0;
  virtual Kx::Status SetInputToCurve(KxCurve* curve, ZqCurveEndId end) = 0;
  // i 0: tension 1, i 1: tension 2; any other i does nothing (Success). An unchanged value records
  // nothing; otherwise undo is recorded, the tension set at t (keyed in animate mode) and the curve
  // invalidated.
  virtual Kx::Status SetTension(int t, int i, double v) = 0;
  // The tension's value at t; 0.0 for any other i.
  virtual double GetTension(int t, int i) = 0;
  // The tension's id; null for any other i.
  virtual ReferenceTarget* GetTensionId(int i) = 0;

  uint32_t SuperClassID() override;
};

class KxTrimmedBlendCurve;

class KX_API KxWholeBlendCurve : public KxWholeCurve<KxBlendCurve, KxTrimmedBlendCurve> {
  using Base = KxWholeCurve<KxBlendCurve, KxTrimmedBlendCurve>;
  KX_RUNTIME_TYPE(KxWholeBlendCurve, Base, Kx::KxWholeBlendCurveType)

 public:
  static constexpr int kFromSlot = 0;
  static constexpr int kToSlot = 1;
  static constexpr int kTension1Slot = 2;
  static constexpr int kTension2Slot = 3;

  // Loading form: no inputs, no tensions, default ends; no registration.
  KxWholeBlendCurve();
  // Registers with model, references both inputs, makes both tensions (1.0) and takes the ends.
  KxWholeBlendCurve(KxModel* model, KxCurve* from, ZqCurveEndId fromEnd, KxCurve* to, ZqCurveEndId toEnd);
  // As above; the ends are the ends the two kernel curve parameters belong to at time 0 (default ends
  // when an input cannot be built then).
  KxWholeBlendCurve(KxModel* model, KxCurve* from, double fromParameter, KxCurve* to, double toParameter);
  // The curve state, the same inputs and tensions, and both ends; no registration.
  KxWholeBlendCurve(const KxWholeBlendCurve& other);
  KxWholeBlendCurve& operator=(const KxWholeBlendCurve& other);
  ~KxWholeBlendCurve() override;

  // The ends that the two kernel curve parameters belong to, from the inputs' kernel curves at time 0.
  // Failure, both ends unchanged, when an input has no kernel curve then. No undo, no invalidation.
  Kx::Status SetEndsFromParameters(double fromParameter, double toParameter);

  KxCurve* InputFromCurve() override { return m_from; }
  ZqCurveEndId InputFromEnd() override { return m_fromEnd; }
  Kx::Status SetInputFromCurve(KxCurve* curve, ZqCurveEndId end) override;
  KxCurve* InputToCurve() override { return m_to; }
  ZqCurveEndId InputToEnd() override { return m_toEnd; }
  Kx::Status SetInputToCurve(KxCurve* curve, ZqCurveEndId end) override;
  Kx::Status SetTension(int t, int i, double v) override;
  double GetTension(int t, int i) override;
  ReferenceTarget* GetTensionId(int i) override;

  // The blend of the two inputs' kernel curves at t with the tensions at t; null when an input cannot
  // be built or the kernel refuses.
  ZqCurve* ComputeCurve(int t, Interval& valid) override;
  KxRuntimeTypeable* Copy() const override;

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  // Both inputs, then what each of them adds.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override;
  // Reached from this curve or from either input: adds all three and walks on through both inputs.
  void CollectConnectedCurves(KxObjectIdSet& set) override;

  int ReferenceSlotCount() override { return 4; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;

  HostClassId ClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The curve chunks, then 1020, 1010 (the post-load conversion is queued) or any other chunk
  // (skipped). A short or damaged chunk gives IOResultError with both ends unchanged.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  class PostLoad;

  Kx::Status SetInput(int slot, KxCurve* curve, ZqCurveEndId end);
  KxReal* Tension(int i) const;
  void DetachPostLoad();

  KxCurve* m_from = nullptr;
  KxCurve* m_to = nullptr;
  KxReal* m_tension1 = nullptr;
  KxReal* m_tension2 = nullptr;
  ZqCurveEndId m_fromEnd;
  ZqCurveEndId m_toEnd;
  // The queued conversion of an older file's parameters; each clears the other's pointer when it goes.
  PostLoad* m_postLoad = nullptr;
};

class KX_API KxTrimmedBlendCurve : public KxTrimmedCurve<KxBlendCurve, KxTrimmedBlendCurve> {
  using Base = KxTrimmedCurve<KxBlendCurve, KxTrimmedBlendCurve>;
  KX_RUNTIME_TYPE(KxTrimmedBlendCurve, Base, Kx::KxTrimmedBlendCurveType)

 public:
  KxTrimmedBlendCurve() = default;
  KxTrimmedBlendCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedBlendCurve(const KxTrimmedBlendCurve& other) : Base(other) {}

  // The family's operations are the input's; without an input: nulls, default ends, Failure, 0.0.
  KxCurve* InputFromCurve() override;
  ZqCurveEndId InputFromEnd() override;
  Kx::Status SetInputFromCurve(KxCurve* curve, ZqCurveEndId end) override;
  KxCurve* InputToCurve() override;
  ZqCurveEndId InputToEnd() override;
  Kx::Status SetInputToCurve(KxCurve* curve, ZqCurveEndId end) override;
  Kx::Status SetTension(int t, int i, double v) override;
  double GetTension(int t, int i) override;
  ReferenceTarget* GetTensionId(int i) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
};
