// What the two projected-curve families share (the normal-projected curves, KxNormalProjectCurve.h,
// and the vector-projected curves, KxProjectedCurve.h): a curve of the model projected onto a surface
// of the model, built by the kernel as a curve lying on the surface from a (u, v) seed, following
// every change of the curve and the surface, and able to trim the surface.
//
// KxWholeProjection<Family, Trimmed> is the whole class of either family, written once: the input
// curve (reference 0), the surface (reference 1), the seed (raw surface parameters, clamped into the
// surface's box at every rebuild and kept so), the surface-trim state (KxSurfaceTrim.h), the rebuild
// around the family's projection (Project), the error points (the input at the middle of its range and
// the surface at the lower corner of its box), the seed carried over a replaced surface, and chunk
// 1000 {f64 seed u; f64 seed v; int32 trim type; int32 reference id of the trimmed surface} with the
// undo snapshot of the same fields. KxTrimmedProjection<Family, Self> is the trimmed class of either:
// it hands every family operation on to its input and answers trimmed surfaces with its own cut.
#pragma once

#include "core/KxExport.h"
#include "core/KxObjectIdSet.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceTrim.h"
#include "curves/KxTrimmedCurve.h"
#include "curves/KxWholeCurve.h"
#include "geom/TqGePoint2d.h"
#include "host/Interval.h"
#include "surfaces/KxSurface.h"

constexpr unsigned short kKxProjectionCurveChunk = 1000;

// The bodies the whole classes share that do not depend on the family.
class KX_API KxProjectionCore {
 public:
  // Whether seed is a usable pair of numbers (one a file can hold).
  static bool UsableSeed(const TqGePoint2d& seed);
  // The error points: input's point at the middle of its range, then surface's point at the lower
  // corner of its box; null when either cannot be built at t.
  static TqArray<TqGePoint3d>* ErrorPoints(KxCurve* input, KxSurface* surface, int t);
  // The middle of the kernel curve's parameter range (0 when it has none).
  static double MiddleParameter(const ZqCurve* curve);
  // Chunk 1000 and its reading: one chunk, 1000 read (a short one, a seed no setter takes or a trim
  // type out of range fail), another id skipped.
  static IOResult Save(ISave* isave, const KxObject& curve, const TqGePoint2d& seed,
                       const KxSurfaceTrim& trim);
  static IOResult Load(ILoad* iload, TqGePoint2d& seed, KxSurfaceTrim& trim);
  static IOResult SaveState(ISave* isave, const TqGePoint2d& seed, const KxSurfaceTrim& trim);
  static IOResult LoadState(ILoad* iload, TqGePoint2d& seed, KxSurfaceTrim& trim);
};

template <class Family, class Trimmed>
class KX_API KxWholeProjection : public KxWholeCurve<Family, Trimmed> {
  using Base = KxWholeCurve<Family, Trimmed>;

 public:
  static constexpr int kInputSlot = 0;
  static constexpr int kSurfaceSlot = 1;

  // Loading form.
  KxWholeProjection() = default;
  // Registers with model under code; curve and surface become references 0 and 1, the seed is stored
  // as given (a seed no setter takes becomes (0.5, 0.5)); not trimming.
  KxWholeProjection(KxModel* model, Kx::Types code, KxCurve* curve, KxSurface* surface, TqGePoint2d seed)
      : Base(model, code), m_seed(KxProjectionCore::UsableSeed(seed) ? seed : TqGePoint2d(0.5, 0.5)) {
    if (curve != nullptr && !this->WouldDependOnItself(curve->ObjectId()))
      this->ReplaceReferenceAndNotify(kInputSlot, curve->ObjectId());
    if (surface != nullptr && !this->WouldDependOnItself(surface->ObjectId()))
      this->ReplaceReferenceAndNotify(kSurfaceSlot, surface->ObjectId());
  }
  // The curve part and every field (the same trimmed surface); no registration.
  KxWholeProjection(const KxWholeProjection& other)
      : Base(other),
        m_input(other.m_input),
        m_surface(other.m_surface),
        m_trim(other.m_trim),
        m_seed(other.m_seed) {}

  // --- The family's operations. ---

  KxSurface* InputSurface() override { return m_surface; }
  // A trimming curve moves its trim to the new surface; the seed stays. Failure, nothing changed, for a
  // surface that depends on this curve.
  Kx::Status SetInputSurface(KxSurface* surface) override {
    if (surface != nullptr && this->WouldDependOnItself(surface->ObjectId())) return Kx::Failure;
    this->HoldForUndo(0, 0);
    const Kx::TrimType was = m_trim.Type();
    if (was != Kx::TrimNone) TrimSurface(Kx::TrimNone);
    this->ReplaceReferenceAndNotify(kSurfaceSlot, surface != nullptr ? surface->ObjectId() : nullptr);
    if (was != Kx::TrimNone) TrimSurface(was);
    this->InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  KxCurve* InputCurve() override { return m_input; }
  Kx::Status SetInputCurve(KxCurve* curve) override { return this->SetInputReference(kInputSlot, curve); }
  TqGePoint2d SeedPoint() override { return m_seed; }
  Kx::Status SetSeedPoint(TqGePoint2d seed) override {
    // A seed that is no number would save a file that never loads.
    if (!KxProjectionCore::UsableSeed(seed)) return Kx::Failure;
    this->HoldForUndo(0, 0);
    m_seed = seed;
    this->InvalidateForEdit(Kx::EditGeometry);
    return Kx::Success;
  }
  Kx::TrimType TrimType() override { return m_trim.Type(); }
  int CanTrim() override { return 1; }
  Kx::Status TrimSurface(Kx::TrimType type) override { return m_trim.Trim(*this, m_surface, type); }
  // The trimmed surface this curve's trim made or took over, or null.
  KxSurface* TrimmedSurface() { return m_trim.Trimmed(*this); }

  // --- The rebuild and what the curve answers. ---

  // The family's projection of the input's kernel curve at t onto the surface's, from the seed clamped
  // into the surface's box (and kept so); the validity is the inputs' (and the family's own). Null
  // without either kernel geometry at t or where the projection misses.
  ZqCurve* ComputeCurve(int t, Interval& valid) override {
    Interval own = InfiniteTimeInterval;
    ZqCurve* g = m_input != nullptr ? m_input->GetCurve(t, own) : nullptr;
    ZqSurface* s = g != nullptr && m_surface != nullptr ? m_surface->GetSurface(t, own) : nullptr;
    ZqCurve* result = nullptr;
    if (s != nullptr) {
      m_seed = Kx::SurfaceParameterPointInRange(m_seed, s);
      result = Project(t, s, g, m_seed, own);
    }
    this->SetValidity(own);
    valid &= own;
    return result;
  }
  TqArray<TqGePoint3d>* ComputeErrorPoints(int t) override {
    return KxProjectionCore::ErrorPoints(m_input, m_surface, t);
  }
  // The trim type and this curve when surface belongs to the own surface's trim chain; else null.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override {
    return KxSurfaceTrim::TrimCurve(*this, m_surface, m_trim.Type(), t, surface, type, valid);
  }
  // The surface object replaced by another: the seed keeps its fractions of the untrimmed box.
  void ObjectReplaced(int t, ReferenceTarget* old, ReferenceTarget* successor) override {
    if (old == nullptr || m_surface == nullptr || old != m_surface->ObjectId()) return;
    KxSurface* next = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(successor));
    if (next == nullptr) return;
    this->HoldForUndo(0, 0);
    m_seed = Kx::MapSurfaceParameterPoint(t, m_seed, m_surface, next);
    this->InvalidateForEdit(Kx::EditGeometry);
  }
  // Once per walk (the visit mark): when this curve is in set, its dependents are told.
  void CollectConnectedCurves(KxObjectIdSet& set) override {
    if (this->BitFlags().GetBit(KxBitFlags::kVisitMark)) return;
    this->BitFlags().SetBit(KxBitFlags::kVisitMark, 1);
    if (set.Contains(this->ObjectId())) this->NotifyCollectConnectedCurves(set);
  }

  int IsTransformable(const KxObjectIdSet&) override { return 1; }
  // Adds the input curve and what it moves with, then the surface and what it moves with.
  Kx::Status AppendTransformAlsoIdSet(KxObjectIdSet& set) override {
    if (m_input != nullptr) {
      set.Add(m_input->ObjectId());
      m_input->AppendTransformAlsoIdSet(set);
    }
    if (m_surface != nullptr) {
      set.Add(m_surface->ObjectId());
      m_surface->AppendTransformAlsoIdSet(set);
    }
    return Kx::Success;
  }
  // The trimmed surface (and what its copy needs), then the default.
  Kx::Status CopyAlsoIdSet(KxObjectIdSet& set) override {
    m_trim.AddToCopySet(*this, set);
    return Base::CopyAlsoIdSet(set);
  }
  int RemapReferences(KxIdToIdMap& map, BOOL notify) override {
    m_trim.Remap(map);
    Base::RemapReferences(map, notify);
    return 1;
  }

  // --- References and chunks. ---

  int ReferenceSlotCount() override { return 2; }
  ReferenceTarget* ReferenceSlotTarget(int i) override {
    if (i == kInputSlot) return m_input != nullptr ? m_input->ObjectId() : nullptr;
    if (i == kSurfaceSlot) return m_surface != nullptr ? m_surface->ObjectId() : nullptr;
    return nullptr;
  }
  void AssignReferenceSlot(int i, ReferenceTarget* target) override {
    // Anything but a curve or a surface in its slot (a damaged file) leaves the slot empty.
    if (i == kInputSlot) m_input = KxCurve::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
    if (i == kSurfaceSlot) m_surface = KxSurface::Cast(dynamic_cast<KxRuntimeTypeable*>(target));
  }

  IOResult Save(ISave* isave) override {
    const IOResult r = Base::Save(isave);
    return r != IOResultOk ? r : KxProjectionCore::Save(isave, *this, m_seed, m_trim);
  }
  IOResult Load(ILoad* iload) override {
    const IOResult r = Base::Load(iload);
    return r != IOResultOk ? r : KxProjectionCore::Load(iload, m_seed, m_trim);
  }
  IOResult SaveState(ISave* isave, BOOL callBase) override {
    const IOResult r = Base::SaveState(isave, callBase);
    return r != IOResultOk ? r : KxProjectionCore::SaveState(isave, m_seed, m_trim);
  }
  IOResult LoadState(ILoad* iload, BOOL callBase) override {
    const IOResult r = Base::LoadState(iload, callBase);
    return r != IOResultOk ? r : KxProjectionCore::LoadState(iload, m_seed, m_trim);
  }

 protected:
  // The family's kernel projection of g onto s from seed at t (own may be narrowed further); null
  // where it misses.
  virtual ZqCurve* Project(int t, const ZqSurface* s, const ZqCurve* g, const TqGePoint2d& seed,
                           Interval& own) = 0;

  KxCurve* m_input = nullptr;
  KxSurface* m_surface = nullptr;
  KxSurfaceTrim m_trim;
  TqGePoint2d m_seed;
};

template <class Family, class Self>
class KX_API KxTrimmedProjection : public KxTrimmedCurve<Family, Self> {
  using Base = KxTrimmedCurve<Family, Self>;

 public:
  KxTrimmedProjection() = default;
  KxTrimmedProjection(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedProjection(const KxTrimmedProjection& other) : Base(other) {}

  // --- The family's operations: the input's. ---

  KxSurface* InputSurface() override { return this->OnInput(&Family::InputSurface, nullptr); }
  Kx::Status SetInputSurface(KxSurface* surface) override {
    return this->OnInput(&Family::SetInputSurface, Kx::Failure, surface);
  }
  KxCurve* InputCurve() override { return this->OnInput(&Family::InputCurve, nullptr); }
  Kx::Status SetInputCurve(KxCurve* curve) override {
    return this->OnInput(&Family::SetInputCurve, Kx::Failure, curve);
  }
  TqGePoint2d SeedPoint() override { return this->OnInput(&Family::SeedPoint, TqGePoint2d()); }
  Kx::Status SetSeedPoint(TqGePoint2d seed) override {
    return this->OnInput(&Family::SetSeedPoint, Kx::Failure, seed);
  }
  Kx::TrimType TrimType() override { return this->OnInput(&Family::TrimType, Kx::TrimNone); }
  int CanTrim() override { return this->OnInput(&Family::CanTrim, 0); }
  Kx::Status TrimSurface(Kx::TrimType type) override {
    return this->OnInput(&Family::TrimSurface, Kx::Failure, type);
  }

  // The input's trim type and this trimmed curve when surface belongs to the input's surface's trim
  // chain; else null.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override {
    return KxSurfaceTrim::TrimCurve(*this, InputSurface(), TrimType(), t, surface, type, valid);
  }
};
