// The chamfer curve family: a straight cut across the corner between the from curve and the to
// curve, from the point at "Distance 1" along the from curve to the point at "Distance 2" along the to
// curve (arc lengths from the corner on the kept sides; both auto-created, positive lengths), which
// can trim both inputs back to the cut (KxCornerCurve.h has what the chamfer shares with the fillet).
//
// KxChamferCurve (1304) is the family class, KxWholeChamferCurve (305) builds the cut, and
// KxTrimmedChamferCurve (2304) cuts a chamfer curve with a trim-point generator; it has no curve when
// its input has none at the asked time or when the cut leaves nothing.
//
// References of the whole form: 0 from curve, 1 to curve, 2 distance 1, 3 distance 2.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCornerCurve.h"

class KxReal;

class KX_API KxChamferCurve : public KxCornerCurve {
  KX_RUNTIME_TYPE(KxChamferCurve, KxCornerCurve, Kx::KxChamferCurveType)

 public:
  KxChamferCurve() = default;
  KxChamferCurve(KxModel* model, Kx::Types code) : KxCornerCurve(model, code) {}
  KxChamferCurve(const KxChamferCurve& other) : KxCornerCurve(other) {}

  // i 0: distance 1, i 1: distance 2; any other i does nothing. Sets the distance at t (keyed in
  // animate mode); an unchanged value does nothing. The distance's own change reaches the curve.
  // Success.
  virtual Kx::Status SetDistance(int t, int i, double v) = 0;
  // The distance at t; 0.0 for any other i.
  virtual double GetDistance(int t, int i) = 0;
  // The distance's id; null for any other i.
  virtual ReferenceTarget* GetDistanceId(int i) = 0;
};

class KxTrimmedChamferCurve;

class KX_API KxWholeChamferCurve : public KxWholeCornerCurve<KxChamferCurve, KxTrimmedChamferCurve> {
  using Base = KxWholeCornerCurve<KxChamferCurve, KxTrimmedChamferCurve>;
  KX_RUNTIME_TYPE(KxWholeChamferCurve, Base, Kx::KxWholeChamferCurveType)

 public:
  static constexpr int kDistance1Slot = kFirstSizeSlot;
  static constexpr int kDistance2Slot = kFirstSizeSlot + 1;

  // Loading form: no inputs, no distances; no registration.
  KxWholeChamferCurve();
  // Registers with model, references both inputs, makes both distances (1.0); seeds without a side.
  KxWholeChamferCurve(KxModel* model, KxCurve* from, double fromSeed, KxCurve* to, double toSeed);
  // The curve state, both sides and the same distances; no registration.
  KxWholeChamferCurve(const KxWholeChamferCurve& other);
  KxWholeChamferCurve& operator=(const KxWholeChamferCurve& other);

  Kx::Status SetDistance(int t, int i, double v) override;
  double GetDistance(int t, int i) override;
  ReferenceTarget* GetDistanceId(int i) override;

  KxRuntimeTypeable* Copy() const override;
  HostClassId ClassID() override;
  WStr ClassName() override;

 protected:
  int SizeCount() const override { return 2; }
  ReferenceTarget* SizeTarget(int i) override;
  void AssignSize(int i, ReferenceTarget* target) override;
  ZqI::errCode BuildCorner(const ZqCurve* from, const ZqCurve* to, int t, Interval& own,
                           KxCornerSide& fromSide, KxCornerSide& toSide, ZqCurve*& out) override;

 private:
  KxReal* Distance(int i) const;

  KxReal* m_distance1 = nullptr;
  KxReal* m_distance2 = nullptr;
};

class KX_API KxTrimmedChamferCurve : public KxTrimmedCornerCurve<KxChamferCurve, KxTrimmedChamferCurve> {
  using Base = KxTrimmedCornerCurve<KxChamferCurve, KxTrimmedChamferCurve>;
  KX_RUNTIME_TYPE(KxTrimmedChamferCurve, Base, Kx::KxTrimmedChamferCurveType)

 public:
  KxTrimmedChamferCurve() = default;
  KxTrimmedChamferCurve(KxModel* model, KxCurve* input) : Base(model, input) {}
  KxTrimmedChamferCurve(const KxTrimmedChamferCurve& other) : Base(other) {}

  // The input's; without an input Failure, 0.0 and null.
  Kx::Status SetDistance(int t, int i, double v) override;
  double GetDistance(int t, int i) override;
  ReferenceTarget* GetDistanceId(int i) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
};
