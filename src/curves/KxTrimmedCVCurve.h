// KxTrimmedCVCurve (type 2316, registered as 1316): a CV curve cut by a trim-point generator. It is
// edited through its input: every CV-curve operation, the transform and the transform set are the
// input's. It has no implicit transform of its own and cannot be reversed. Nothing of its own is saved
// beyond the trimmed curves' empty chunk.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCVCurve.h"
#include "curves/KxTrimmedCurve.h"

class KX_API KxTrimmedCVCurve : public KxTrimmedCurve<KxCVCurve, KxTrimmedCVCurve> {
  using Base = KxTrimmedCurve<KxCVCurve, KxTrimmedCVCurve>;
  KX_RUNTIME_TYPE(KxTrimmedCVCurve, Base, Kx::KxTrimmedCVCurveType)

 public:
  // Loading form.
  KxTrimmedCVCurve();
  // Registers with model under 1316; input becomes reference 0.
  KxTrimmedCVCurve(KxModel* model, KxCurve* input);
  KxTrimmedCVCurve(const KxTrimmedCVCurve& other);

  // --- The family's operations: the input's (neutral answers without one). ---

  ReferenceTarget* GetTransformId() const override;
  int EditableCVCount() override;
  TqGePoint3d EditableCVPoint(int t, int i) override;
  ReferenceTarget* EditableCVId(int i) override;
  Kx::Status MakeFirst(int t, double u) override;
  Kx::Status SetDegree(int degree) override;
  int MaximumDegree() override;
  Kx::Status FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) override;
  Kx::Status Extend(int t, double u, TqGePoint3d p) override;
  Kx::Status Close(int t) override;
  Kx::Status Open(int t) override;
  Kx::Status RefineCV(int t, double u) override;
  Kx::Status InsertCV(int t, double u) override;
  int CVsOverMinimum() override;
  Kx::Status RemoveCV(int i) override;
  Kx::Status Rebuild(int t, double d, Kx::Parameterization p) override;
  Kx::Status Rebuild(int t, int count, Kx::Parameterization p) override;
  Kx::Status Reparameterize(int t, Kx::Parameterization p) override;
  Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) override;
  Kx::AutoReParam AutoReparameterize() override;
  using KxCVCurve::GetCVArray;
  // The input's grid; an empty one without input.
  const KxObjectId2dArray& GetCVArray() const override;

  // --- Transforms: placed by the input; no implicit transform. ---

  int ImplicitTransform(const KxObjectIdSet&) override { return 0; }
  Kx::Status SetTransform(int t, const SetXFormPacket& packet) override;
  TqGeMatrix3d GetTransform(int t, Interval& valid) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
};
