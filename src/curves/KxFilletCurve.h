// The fillet curve family: a circular arc of one radius (KxReal "Radius", auto-created, a positive
// length) tangent to the from curve and the to curve inside the corner they make, which can trim both
// inputs back to the arc (KxCornerCurve.h has what the fillet shares with the chamfer).
//
// KxFilletCurve (1305) is the family class, KxWholeFilletCurve (306) builds the arc, and
// KxTrimmedFilletCurve (2305) cuts a fillet curve with a trim-point generator; it has no curve when
// its input has none at the asked time or when the cut leaves nothing.
//
// References of the whole form: 0 from curve, 1 to curve, 2 radius.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCornerCurve.h"

class KxReal;

class KX_API KxFilletCurve : public KxCornerCurve {
  KX_RUNTIME_TYPE(KxFilletCurve, KxCornerCurve, Kx::KxFilletCurveType)

 public:
  KxFilletCurve() = default;
  KxFilletCurve(KxModel* model, Kx::Types code) : KxCornerCurve(model, code) {}
  KxFilletCurve(const KxFilletCurve& other) : KxCornerCurve(other) {}

  // Sets the radius at t (keyed in animate mode); an unchanged value does nothing. The radius's own
  // change reaches the curve. Success.
  virtual Kx::Status SetRadius(int t, double v) = 0;
  // The radius at t.
  virtual double GetRadius(int t) = 0;
  virtual ReferenceTarget* GetRadiusId() = 0;
};

class KxTrimmedFilletCurve;

class KX_API KxWholeFilletCurve : public KxWholeCornerCurve<KxFilletCurve, KxTrimmedFilletCurve> {
  using Base = KxWholeCornerCurve<KxFilletCurve, KxTrimmedFilletCurve>;
  KX_RUNTIME_TYPE(KxWholeFilletCurve, Base, Kx::KxWholeFilletCurveType)

 public:
  static constexpr int kRadiusSlot = kFirstSizeSlot;

  // Loading form: no inputs, no radius; no registration.
  KxWholeFilletCurve();
  // Registers with model, references both inputs, makes the radius; seeds without a side.
  KxWholeFilletCurve(KxModel* model, KxCurve* from, double fromSeed, KxCurve* to, double toSeed,
                     double radius);
  // The curve state, both sides and the same radius; no registration.
  KxWholeFilletCurve(const KxWholeFilletCurve& other);
  KxWholeFilletCurve& operator=(const KxWholeFilletCurve& other);

  Kx::Status SetRadius(int t, double v) override;
  double GetRadius(int t) override;
  ReferenceTarget* GetRadiusId() override;

  KxRuntimeTypeable* Copy() const override;
  HostClassId ClassID() override;
  WStr ClassName() override;

 protected:
  int SizeCount() const override { return 1; }
  ReferenceTarget* SizeTarget(int i) override;
  void AssignSize(int i, ReferenceTarget* target) override;
  ZqI::errCode BuildCorner(const ZqCurve* from, const ZqCurve* to, int t, Interval& own,
                           KxCornerSide& fromSide, KxCornerSide& toSide, ZqCurve*& out) override;

 private:
  KxReal* m_radius = nullptr;
};

class KX_API KxTrimmedFilletCurve : public KxTrimmedCornerCurve<KxFilletCurve, KxTrimmedFilletCurve> {
  using Base = KxTrimmedCornerCurve<KxFilletCurve, KxTrimmedFilletCurve>;
  KX_RUNTIME_TYPE(KxTrimmedFilletCurve, Base, Kx::KxTrimmedFilletCurveType)

 public:
  KxTrimmedFilletCurve() = default;
  KxTrimmedFilletCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedFilletCurve(const KxTrimmedFilletCurve& other) : Base(other) {}

  // The input's; without an input Failure, 0.0 and null.
  Kx::Status SetRadius(int t, double v) override;
  double GetRadius(int t) override;
  ReferenceTarget* GetRadiusId() override;

  HostClassId ClassID() override;
  WStr ClassName() override;
};
