// What the chamfer and fillet curve families share (KxChamferCurve.h, KxFilletCurve.h): two dependent
// curves that cut the corner between an input from curve and an input to curve, built by the kernel
// from the two inputs, a seed on each (a curve parameter near the wanted corner, and the side to keep)
// and their size parameters. Besides the curve the kernel gives, for each input, the trim point where
// the new curve meets it; a corner curve is the trim-point generator of the trimmed successors it
// makes of its inputs (TrimFromCurve, TrimToCurve), so each input is cut back to it and keeps the side
// its trim type asks for.
//
// KxCornerCurve holds the operations both families declare; KxWholeCornerCurve<Family, Trimmed> the
// whole forms' data and behaviour (inputs in references 0 and 1, the sizes from reference 2 on, given
// by the family), KxTrimmedCornerCurve<Family, Self> the trimmed forms, which hand every family
// operation and the trim-point question on to their input. The trimmed successors are kept by
// persistent id (KxTrimSuccessor), so one removed by any other path is simply no longer found.
//
// Saved data of the whole forms: the curve chunks, then 1030 {2010 {int32 from trim type; int32 to
// trim type; int32 reference id of the trimmed from curve; int32 that of the trimmed to curve}; seed
// from; seed to; result from; result to} (each trim point as the kernel writes it). Older files carry
// 1020 (the inner chunk holds only the two types), 1010 (the four trim points) or 1000 (the two
// results). Undo snapshot: the curve state, both types, both successors' persistent ids, the four trim
// points.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxIdToIdMap.h"
#include "core/KxObjectIdSet.h"
#include "core/KxValueLimits.h"
#include "curves/KxCurve.h"
#include "curves/KxTrimSuccessor.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "host/Streams.h"
#include "kernel/ZqCurve.h"
#include "kernel/ZqCurveTrimPoint.h"
#include "kernel/ZqObject.h"

constexpr unsigned short kKxCornerChunk = 1030;
constexpr unsigned short kKxCornerTypesChunk = 1020;
constexpr unsigned short kKxCornerPointsChunk = 1010;
constexpr unsigned short kKxCornerResultsChunk = 1000;
constexpr unsigned short kKxCornerLinksChunk = 2010;

// The operations of both corner families, before each family's size operations. The trimmed forms
// answer with their input's.
class KX_API KxCornerCurve : public KxCurve {
 public:
  KxCornerCurve() = default;
  KxCornerCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxCornerCurve(const KxCornerCurve& other) : KxCurve(other) {}

  virtual Kx::TrimType FromCurveTrimType() = 0;
  virtual Kx::TrimType ToCurveTrimType() = 0;
  // 1: a corner curve can always trim its inputs.
  virtual int CanTrimFromCurve() = 0;
  virtual int CanTrimToCurve() = 0;
  // Sets how the from curve is trimmed: TrimNone removes its trimmed successor, a first trim makes
  // one (cut where this curve meets the from curve), a change between the two kept sides keeps it.
  // Success, also for the type already set; Failure, nothing changed, for a type that is none of the
  // three or when the from curve declines to be trimmed.
  virtual Kx::Status TrimFromCurve(Kx::TrimType type) = 0;
  virtual Kx::Status TrimToCurve(Kx::TrimType type) = 0;
  virtual KxCurve* InputFromCurve() = 0;
  // Records undo; a trimming side first removes its trim, takes curve, then trims it with the same
  // type; invalidates. Failure, nothing changed, for a curve that depends on this curve.
  virtual Kx::Status SetInputFromCurve(KxCurve* curve) = 0;
  virtual KxCurve* InputToCurve() = 0;
  virtual Kx::Status SetInputToCurve(KxCurve* curve) = 0;
  // The same as InputFromCurve and InputToCurve.
  virtual KxCurve* GetFromCurve() = 0;
  virtual KxCurve* GetToCurve() = 0;
  // The seeds' parameters (clamped into the inputs' ranges at each rebuild).
  virtual double GetFromCurveSeed() = 0;
  virtual double GetToCurveSeed() = 0;
  // Records undo, seed := (v, no side yet), invalidates.
  virtual void SetFromCurveSeed(double v) = 0;
  virtual void SetToCurveSeed(double v) = 0;

  uint32_t SuperClassID() override;
};

// One side of a corner: the input, where the corner is looked for, where the new curve meets the
// input, how the input is trimmed and the trimmed successor that trim made.
struct KX_API KxCornerSide {
  KxCurve* input = nullptr;
  ZqCurveTrimPoint seed;
  ZqCurveTrimPoint result;
  Kx::TrimType type = Kx::TrimNone;
  KxTrimSuccessor trimmed;
  // Where the stream puts the trimmed successor saved with the file, until the load has finished.
  ReferenceTarget* loaded = nullptr;
  // A copy's source successor, mapped by the model's copy (RemapReferences).
  ReferenceTarget* copySource = nullptr;
};

// The bodies of the whole forms that do not depend on the family.
class KX_API KxCornerCore {
 public:
  // The two inputs' kernel curves at t (own narrowed), seeds clamped into their ranges; false, with
  // nothing clamped past a missing curve, when either has none.
  static bool Prepare(KxCornerSide& from, KxCornerSide& to, int t, Interval& own, ZqCurve*& fromCurve,
                      ZqCurve*& toCurve);
  // After a successful kernel build: a seed without a side takes its result's, then a result whose
  // side keeps the other side is flipped.
  static void Settle(KxCornerSide& from, KxCornerSide& to);
  // The trim point self (the whole corner curve) gives for curve: the result of the side whose trimmed
  // successor cuts curve, brought up to date at t; the kernel's empty trim point otherwise.
  static ZqCurveTrimPoint TrimPoint(KxCurve& self, KxCornerSide& from, KxCornerSide& to, int t,
                                    ReferenceTarget* curve, Interval& valid);
  // The trim operation of one side (see KxCornerCurve::TrimFromCurve).
  static Kx::Status Trim(KxCurve& self, KxCornerSide& side, Kx::TrimType type);
  // Where the new curve meets each input (the seeds' parameters where the results do not lie on the
  // inputs); null without both inputs' kernel curves.
  static TqArray<TqGePoint3d>* ErrorPoints(KxCornerSide& from, KxCornerSide& to, int t);
  static void AppendTransformSet(KxCornerSide& from, KxCornerSide& to, KxObjectIdSet& set);
  // The trimmed successors, each with what it needs copied along.
  static void AddCopySet(KxCurve& self, KxCornerSide& from, KxCornerSide& to, KxObjectIdSet& set);
  static void RemapSuccessors(KxCornerSide& from, KxCornerSide& to, KxIdToIdMap& map);
  // Only this curve's dependents are told: its inputs' trimmed successors reach it through their
  // generator and go on through it.
  static void CollectConnected(KxCurve& self, KxObjectIdSet& set);

  // The chunk after the curve chunks, and its reading (any of the four layouts; another id is
  // skipped). A short or damaged chunk gives IOResultError with nothing changed. Successors read from
  // the file (linked set) are linked by ResolveLoaded once the load has fixed its pointers.
  static IOResult Save(ISave* isave, KxCurve& self, KxCornerSide& from, KxCornerSide& to);
  static IOResult Load(ILoad* iload, KxCornerSide& from, KxCornerSide& to, bool& linked);
  // Links the successors the stream delivered (after the load's pointer fix-ups).
  static void ResolveLoaded(KxCornerSide& from, KxCornerSide& to);
  static IOResult SaveState(ISave* isave, const KxCornerSide& from, const KxCornerSide& to);
  static IOResult LoadState(ILoad* iload, KxCornerSide& from, KxCornerSide& to);
};

// The whole form of a corner family: Family is KxChamferCurve or KxFilletCurve, Trimmed its trimmed
// class. The family's whole class adds the sizes (references from kFirstSizeSlot on) and the kernel
// build.
template <class Family, class Trimmed>
class KX_API KxWholeCornerCurve : public KxWholeCurve<Family, Trimmed> {
  using Base = KxWholeCurve<Family, Trimmed>;

 public:
  static constexpr int kFromSlot = 0;
  static constexpr int kToSlot = 1;
  static constexpr int kFirstSizeSlot = 2;

  KxWholeCornerCurve() = default;
  // Registers with model under code and references both inputs; seeds (fromSeed and toSeed, no side).
  KxWholeCornerCurve(KxModel* model, Kx::Types code, KxCurve* from, double fromSeed, KxCurve* to,
                     double toSeed)
      : Base(model, code) {
    this->ReplaceReferenceAndNotify(kFromSlot, from != nullptr ? from->ObjectId() : nullptr);
    this->ReplaceReferenceAndNotify(kToSlot, to != nullptr ? to->ObjectId() : nullptr);
    m_from.seed = ZqCurveTrimPoint(KxUsableValue(fromSeed) ? fromSeed : 0.0, ZqCurveTrimPoint::kUnset);
    m_to.seed = ZqCurveTrimPoint(KxUsableValue(toSeed) ? toSeed : 0.0, ZqCurveTrimPoint::kUnset);
  }
  // The curve state and both sides (the same inputs and successors); no registration.
  KxWholeCornerCurve(const KxWholeCornerCurve& other) : Base(other) { CopySides(other); }
  KxWholeCornerCurve& operator=(const KxWholeCornerCurve& other) {
    if (this != &other) {
      this->AssignFrom(other, 1);
      CopySides(other);
    }
    return *this;
  }
  ~KxWholeCornerCurve() override { DetachPostLoad(); }

  Kx::TrimType FromCurveTrimType() override { return m_from.type; }
  Kx::TrimType ToCurveTrimType() override { return m_to.type; }
  int CanTrimFromCurve() override { return 1; }
  int CanTrimToCurve() override { return 1; }
  Kx::Status TrimFromCurve(Kx::TrimType type) override { return KxCornerCore::Trim(*this, m_from, type); }
  Kx::Status TrimToCurve(Kx::TrimType type) override { return KxCornerCore::Trim(*this, m_to, type); }
  KxCurve* InputFromCurve() override { return m_from.input; }
  KxCurve* InputToCurve() override { return m_to.input; }
  KxCurve* GetFromCurve() override { return m_from.input; }
  KxCurve* GetToCurve() override { return m_to.input; }
  Kx::Status SetInputFromCurve(KxCurve* curve) override { return SetInput(kFromSlot, m_from, curve); }
  Kx::Status SetInputToCurve(KxCurve* curve) override { return SetInput(kToSlot, m_to, curve); }
  double GetFromCurveSeed() override { return m_from.seed.Parameter(); }
  double GetToCurveSeed() override { return m_to.seed.Parameter(); }
  void SetFromCurveSeed(double v) override { SetSeed(m_from, v); }
  void SetToCurveSeed(double v) override { SetSeed(m_to, v); }

  // The trimmed successor that this curve's trim of the from or to curve made, or null.
  KxCurve* TrimmedFromCurve() { return m_from.trimmed.Get(*this); }
  KxCurve* TrimmedToCurve() { return m_to.trimmed.Get(*this); }
  // Where the last good rebuild met each input, and the side each successor keeps.
  const ZqCurveTrimPoint& FromResult() const { return m_from.result; }
  const ZqCurveTrimPoint& ToResult() const { return m_to.result; }

  // The corner at t; null when an input cannot be built or the kernel finds no corner of that size
  // (the trimmed successors then cut nothing).
  ZqCurve* ComputeCurve(int t, Interval& valid) override {
    Interval own = InfiniteTimeInterval;
    ZqCurve* from = nullptr;
    ZqCurve* to = nullptr;
    ZqCurve* out = nullptr;
    if (KxCornerCore::Prepare(m_from, m_to, t, own, from, to) &&
        BuildCorner(from, to, t, own, m_from, m_to, out) == ZqI::eOk && out != nullptr) {
      KxCornerCore::Settle(m_from, m_to);
    } else {
      delete out;
      out = nullptr;
    }
    this->SetValidity(own);
    valid &= own;
    return out;
  }
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override {
    return KxCornerCore::ErrorPoints(m_from, m_to, t);
  }
  ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) override {
    return KxCornerCore::TrimPoint(*this, m_from, m_to, t, curve, valid);
  }

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  int ImplicitTransform(const KxObjectIdSet&) override { return 1; }
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override {
    KxCornerCore::AppendTransformSet(m_from, m_to, set);
    return Kx::Success;
  }
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override {
    KxCornerCore::AddCopySet(*this, m_from, m_to, set);
    return KxObject::CopyAlsoIdSet(set);
  }
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override {
    KxCornerCore::RemapSuccessors(m_from, m_to, map);
    return KxObject::RemapReferences(map, notify);
  }
  void CollectConnectedCurves(KxObjectIdSet& set) override { KxCornerCore::CollectConnected(*this, set); }

  int ReferenceSlotCount() override { return kFirstSizeSlot + SizeCount(); }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    if (i == kFromSlot) return m_from.input != nullptr ? m_from.input->ObjectId() : nullptr;
    if (i == kToSlot) return m_to.input != nullptr ? m_to.input->ObjectId() : nullptr;
    return i >= kFirstSizeSlot && i < ReferenceSlotCount() ? SizeTarget(i - kFirstSizeSlot) : nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    // Anything but a curve (a damaged file) leaves no input.
    if (i == kFromSlot) m_from.input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    if (i == kToSlot) m_to.input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    if (i >= kFirstSizeSlot && i < ReferenceSlotCount()) AssignSize(i - kFirstSizeSlot, target);
  }

  IOResult Save(ISave* isave) override {
    const IOResult result = Family::Save(isave);
    return result != IOResultOk ? result : KxCornerCore::Save(isave, *this, m_from, m_to);
  }
  IOResult Load(ILoad* iload) override {
    IOResult result = Family::Load(iload);
    bool linked = false;
    if (result == IOResultOk) result = KxCornerCore::Load(iload, m_from, m_to, linked);
    if (result == IOResultOk && linked) QueueResolve(iload);
    return result;
  }
  IOResult SaveState(ISave* isave, BOOL callBase) override {
    const IOResult result = Family::SaveState(isave, callBase);
    return result != IOResultOk ? result : KxCornerCore::SaveState(isave, m_from, m_to);
  }
  IOResult LoadState(ILoad* iload, BOOL callBase) override {
    const IOResult result = Family::LoadState(iload, callBase);
    return result != IOResultOk ? result : KxCornerCore::LoadState(iload, m_from, m_to);
  }

 protected:
  // The family's sizes: their number, their objects (references kFirstSizeSlot + i).
  virtual int SizeCount() const = 0;
  virtual ReferenceTarget* SizeTarget(int i) = 0;
  virtual void AssignSize(int i, ReferenceTarget* target) = 0;
  // The kernel's corner between the two kernel curves with the sizes at t (read with own); the sides'
  // seeds in, their results out.
  virtual ZqI::errCode BuildCorner(const ZqCurve* from, const ZqCurve* to, int t, Interval& own,
                                   KxCornerSide& fromSide, KxCornerSide& toSide, ZqCurve*& out) = 0;

 private:
  class Resolver : public PostLoadCallback {
   public:
    explicit Resolver(KxWholeCornerCurve* curve) : m_curve(curve) {}
    ~Resolver() override {
      if (m_curve != nullptr) m_curve->m_resolver = nullptr;
    }
    void RunAfterLoad(ILoad*) override {
      if (m_curve != nullptr) {
        m_curve->m_resolver = nullptr;
        KxCornerCore::ResolveLoaded(m_curve->m_from, m_curve->m_to);
        m_curve = nullptr;
      }
      delete this;
    }
    void Forget() { m_curve = nullptr; }

   private:
    KxWholeCornerCurve* m_curve;
  };

  void CopySides(const KxWholeCornerCurve& other) {
    auto& source = const_cast<KxWholeCornerCurve&>(other);
    m_from = other.m_from;
    m_to = other.m_to;
    m_from.loaded = m_to.loaded = nullptr;
    KxCurve* fromSuccessor = source.TrimmedFromCurve();
    KxCurve* toSuccessor = source.TrimmedToCurve();
    m_from.copySource = fromSuccessor != nullptr ? fromSuccessor->ObjectId() : nullptr;
    m_to.copySource = toSuccessor != nullptr ? toSuccessor->ObjectId() : nullptr;
  }
  Kx::Status SetInput(int slot, KxCornerSide& side, KxCurve* curve) {
    if (curve != nullptr && this->WouldDependOnItself(curve->ObjectId())) return Kx::Failure;
    this->HoldForUndo(0, 0);
    const Kx::TrimType type = side.type;
    if (type != Kx::TrimNone) KxCornerCore::Trim(*this, side, Kx::TrimNone);
    this->ReplaceReferenceAndNotify(slot, curve != nullptr ? curve->ObjectId() : nullptr);
    if (type != Kx::TrimNone) KxCornerCore::Trim(*this, side, type);
    this->InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  void SetSeed(KxCornerSide& side, double v) {
    if (!KxUsableValue(v)) return;  // it would save a file that never loads
    this->HoldForUndo(0, 0);
    side.seed = ZqCurveTrimPoint(v, ZqCurveTrimPoint::kUnset);
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  void QueueResolve(ILoad* iload) {
    DetachPostLoad();
    m_resolver = new Resolver(this);
    iload->QueuePostLoadCallback(m_resolver);
  }
  void DetachPostLoad() {
    if (m_resolver != nullptr) m_resolver->Forget();
    m_resolver = nullptr;
  }

  KxCornerSide m_from;
  KxCornerSide m_to;
  Resolver* m_resolver = nullptr;
};

// The trimmed form of a corner family: the family operations and the trim-point question are the
// input's, so a corner curve that has been trimmed itself still answers for the curves it trims.
template <class Family, class Self>
class KX_API KxTrimmedCornerCurve : public KxTrimmedCurve<Family, Self> {
  using Base = KxTrimmedCurve<Family, Self>;

 public:
  using Base::Base;

  Kx::TrimType FromCurveTrimType() override { return In() ? In()->FromCurveTrimType() : Kx::TrimNone; }
  Kx::TrimType ToCurveTrimType() override { return In() ? In()->ToCurveTrimType() : Kx::TrimNone; }
  int CanTrimFromCurve() override { return In() ? In()->CanTrimFromCurve() : 0; }
  int CanTrimToCurve() override { return In() ? In()->CanTrimToCurve() : 0; }
  Kx::Status TrimFromCurve(Kx::TrimType type) override {
    return In() ? In()->TrimFromCurve(type) : Kx::Failure;
  }
  Kx::Status TrimToCurve(Kx::TrimType type) override { return In() ? In()->TrimToCurve(type) : Kx::Failure; }
  KxCurve* InputFromCurve() override { return In() ? In()->InputFromCurve() : nullptr; }
  KxCurve* InputToCurve() override { return In() ? In()->InputToCurve() : nullptr; }
  KxCurve* GetFromCurve() override { return In() ? In()->GetFromCurve() : nullptr; }
  KxCurve* GetToCurve() override { return In() ? In()->GetToCurve() : nullptr; }
  Kx::Status SetInputFromCurve(KxCurve* curve) override {
    return In() ? In()->SetInputFromCurve(curve) : Kx::Failure;
  }
  Kx::Status SetInputToCurve(KxCurve* curve) override {
    return In() ? In()->SetInputToCurve(curve) : Kx::Failure;
  }
  double GetFromCurveSeed() override { return In() ? In()->GetFromCurveSeed() : 0.0; }
  double GetToCurveSeed() override { return In() ? In()->GetToCurveSeed() : 0.0; }
  void SetFromCurveSeed(double v) override {
    if (In()) In()->SetFromCurveSeed(v);
  }
  void SetToCurveSeed(double v) override {
    if (In()) In()->SetToCurveSeed(v);
  }
  ZqCurveTrimPoint CurveTrimPoint(int t, ReferenceTarget* curve, Interval& valid) override {
    return In() ? In()->CurveTrimPoint(t, curve, valid) : ZqCurveTrimPoint();
  }

 protected:
  Family* In() const { return this->Input(); }
};
