// KxTrimmedCurve<Family, Self>: the trimmed class of every curve family, written once. A trimmed curve
// wraps a curve of its family (its input, reference 0: a whole curve or another trimmed one) and cuts
// it where its trim-point generator (reference 1: a point, a chamfer or fillet curve) says, asking the
// generator again at every rebuild so the cut follows it. It does not store where it is cut and has no
// data of its own to save or snapshot; its two references are saved by the host.
//
// The model puts a trimmed curve in its input's place (KxModel::UnTrimReplaceCurve): the input stays
// hidden, owned by it, and it takes the input's name and owners. Trimming a trimmed curve again makes
// a chain root <- first trim <- second trim. Untrimming (the generator's type back to none, or the
// generator deleted) removes it and puts its input back. When the generator is replaced or the input
// deleted, the trimmed curve becomes a free curve of its current shape (KxCurve::MakeNonDependent).
//
// A family's trimmed class derives from KxTrimmedCurve<its family class, itself>, gives its runtime
// type, its constructors and class registration, and hands each operation of the family class on to
// Input(). What differs per family (registration code, rebuild form, deletion order, error
// points) is read from the family table (KxCurveFamilies.h) by the class's own code; the transform and
// generator queries that a family answers otherwise it overrides itself.
#pragma once

#include <type_traits>
#include <utility>

#include "core/KxExport.h"
#include "core/KxModel.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxCurveFamilies.h"
#include "host/Interval.h"

// The bodies that every instantiation shares.
class KX_API KxTrimmedCurveCore {
 public:
  // The trimmed rebuild at t: the input's kernel curve (a kernel trimmed curve is copied with its trim
  // points, any other is wrapped in a new one) cut by the generator's trim point on the input. own
  // receives the validity of the result, a null one's included (what the input and the generator
  // narrowed). Null when the input has no kernel curve or the cut leaves an empty range; both rebuild
  // forms cut alike now that an empty piece is no geometry in either, so the form is not read.
  static ZqCurve* Rebuild(KxCurve* input, ReferenceTarget* generator, int t, Interval& own,
                          KxTrimmedRebuild form);
  // The input's error points when the input cannot be built at t, else none.
  static TqArray<TqGePoint3d>* InputErrorPoints(KxCurve* input, int t);
  // A parent of self is being deleted: self is untrimmed when it is the generator (unless
  // inputFirst and the input goes too), else made free.
  static void ParentBeingDeleted(KxCurve& self, KxCurve* input, ReferenceTarget* generator, int t,
                                 ReferenceTarget* parent, bool inputFirst);
  // The walk over curves joined end to end, through the generator.
  static void CollectConnected(KxCurve& self, ReferenceTarget* generator, KxObjectIdSet& set);
  // Whether generator may cut self: an object other than self that does not depend on self.
  static bool AcceptsGenerator(KxCurve& self, ReferenceTarget* generator);
  // Whether curve may be trimmed in the model: it has a model that lists it, and generator is set.
  static bool CanTrim(KxCurve& curve, ReferenceTarget* generator);
  // The family row of a trimmed class code; a standard row for a code the table does not hold.
  static const KxCurveFamily& RowOf(Kx::Types trimmedCode);
  // The trimmed class's own chunk after the curve chunks (empty 1000), and its reading (one chunk,
  // whatever its id).
  static IOResult SaveTail(ISave* isave);
  static IOResult LoadTail(ILoad* iload);
};

template <class Family, class Self>
class KX_API KxTrimmedCurve : public Family {
 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kGeneratorSlot = 1;

  // Loading form: no input, no generator.
  KxTrimmedCurve() = default;
  // Registers with model under the family's trimmed registration code; input becomes reference 0
  // (announced); no generator until SetCurveTrimPointGenerator.
  KxTrimmedCurve(KxModel* model, KxCurve* input) : Family(model, KxCurveRegistrationCode(Self::kTypeCode)) {
    if (input != nullptr && !this->WouldDependOnItself(input))
      this->ReplaceReferenceAndNotify(kInputSlot, input);
  }
  // Both pointers copied as they are (the model's copies re-point them); nothing cached; no
  // registration.
  KxTrimmedCurve(const KxTrimmedCurve& other)
      : Family(other), m_input(other.m_input), m_generator(other.m_generator) {}

  // The input curve (reference 0), or null. Not named InputCurve: families whose own input is a
  // curve declare that name for it, and a trimmed curve hands it on to this one's.
  Family* Input() const { return m_input; }

  KxRuntimeTypeable* Copy() const override { return new Self(static_cast<const Self&>(*this)); }

  int IsTrimmed() override { return 1; }
  KxCurve* BaseCurve() override { return m_input; }
  KxCurve* WholeCurve() override {
    if (m_input == nullptr) return nullptr;
    return m_input->IsTrimmed() ? m_input->WholeCurve() : m_input;
  }
  ReferenceTarget* CurveTrimPointGenerator() override { return m_generator; }
  // The first call stores the generator (null result); later calls wrap this curve in a new trimmed
  // curve cut by generator, which takes its place and is returned.
  KxCurve* SetCurveTrimPointGenerator(ReferenceTarget* generator) override {
    if (m_generator == nullptr) {
      if (!KxTrimmedCurveCore::AcceptsGenerator(*this, generator)) return nullptr;
      KxModel* model = this->Model();
      KxObject* object = model != nullptr ? model->GetObject(generator) : nullptr;
      this->ReplaceReferenceAndNotify(kGeneratorSlot, object != nullptr ? object->ObjectId() : generator);
      return nullptr;
    }
    if (!KxTrimmedCurveCore::CanTrim(*this, generator)) return nullptr;
    return this->TrimWith(new Self(this->Model(), this), generator);
  }

  ZqCurve* ComputeCurve(int t, Interval& valid) override {
    Interval own = InfiniteTimeInterval;
    ZqCurve* curve = KxTrimmedCurveCore::Rebuild(m_input, m_generator, t, own, Row().rebuild);
    this->SetValidity(own);
    valid &= own;
    return curve;
  }
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override {
    return Row().inputErrorPoints ? KxTrimmedCurveCore::InputErrorPoints(m_input, t) : nullptr;
  }

  // Transform sets are the input's.
  int IsTransformable(const KxObjectIdSet& set) override {
    return m_input != nullptr ? m_input->IsTransformable(set) : 0;
  }
  int ImplicitTransform(const KxObjectIdSet& set) override {
    return m_input != nullptr ? m_input->ImplicitTransform(set) : 0;
  }
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override {
    return m_input != nullptr ? m_input->AppendTransformAlsoIdSet(set) : Kx::Success;
  }

  // --- The library's messages. ---

  void DependentBeingDeleted(int t, ReferenceTarget* object) override {
    KxTrimmedCurveCore::ParentBeingDeleted(*this, m_input, m_generator, t, object, Row().inputFirstOnDelete);
  }
  // A replaced generator no longer knows this trim: the current shape is kept as a free curve.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget*) override {
    if (old != nullptr && old == m_generator) this->MakeNonDependent(t);
  }
  // The input got a trimmed successor of its own: this curve now cuts that one, which is hidden.
  void UnTrimReplaced(ReferenceTarget* sender, ReferenceTarget* successor) override {
    if (successor == this->ObjectId() || m_input == nullptr || sender != m_input->ObjectId()) return;
    KxCurve* next = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(successor));
    if (next == nullptr || this->WouldDependOnItself(successor)) return;
    // Recorded first: the undo of the host's reference change tells nobody, the snapshot's does.
    this->HoldForUndo(0, 0);
    this->ReplaceReferenceAndNotify(kInputSlot, successor);
    next->SetAutoCreated(1);
    next->SetHasBeenTrimmed(1);
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  // The input (a trimmed curve) was removed and its own input put back: this curve now cuts that one.
  void ReplaceRefs(ReferenceTarget* old, ReferenceTarget* successor) override {
    if (m_input == nullptr || old != m_input->ObjectId()) return;
    if (this->WouldDependOnItself(successor)) return;
    this->HoldForUndo(0, 0);
    this->ReplaceReferenceAndNotify(kInputSlot, successor);
    if (auto* object = dynamic_cast<KxObject*>(successor)) object->SetAutoCreated(1);
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  void UnTrimRequested(void* payload) override {
    KxModel* model = this->Model();
    if (m_input == nullptr || model == nullptr || payload != static_cast<void*>(m_input->ObjectId())) return;
    model->TrimReplaceCurve(this, m_input);
  }
  void CollectConnectedCurves(KxObjectIdSet& set) override {
    KxTrimmedCurveCore::CollectConnected(*this, m_generator, set);
  }

  // --- References and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
    if (i == kGeneratorSlot) return m_generator;
    return nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    // Anything but a curve of the family (a damaged file) is refused: the slot reads null, so the host
    // keeps no link to it and a load fails.
    if (i == kInputSlot) m_input = Family::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    if (i == kGeneratorSlot) m_generator = target;
  }

  IOResult Save(ISave* isave) override {
    const IOResult result = Family::Save(isave);
    return result != IOResultOk ? result : KxTrimmedCurveCore::SaveTail(isave);
  }
  IOResult Load(ILoad* iload) override {
    const IOResult result = Family::Load(iload);
    return result != IOResultOk ? result : KxTrimmedCurveCore::LoadTail(iload);
  }

 protected:
  // The hand-on of a family operation: the input's op(args), none without an input.
  template <class R, class C, class... P, class... A>
  R OnInput(R (C::*op)(P...), std::decay_t<R> none, A&&... args) {
    return m_input != nullptr ? (m_input->*op)(std::forward<A>(args)...) : none;
  }
  // This class's row of the family table (every trimmed class has one).
  static const KxCurveFamily& Row() { return KxTrimmedCurveCore::RowOf(Self::kTypeCode); }

 private:
  Family* m_input = nullptr;
  ReferenceTarget* m_generator = nullptr;
};
