// KxTrimmed2dSurfaceCurve (type 2317, registered as 2301): a surface-space CV curve cut by a trim-point
// generator. It owns no vertices: every operation of the family is its input's (editing a trimmed
// curve edits the whole curve underneath), except CVCount, which answers 0 (callers list the vertices
// of a trimmed curve through EditableCVCount). Asked for a trim curve of its surface, it answers its
// own trimmed piece with the whole curve's trim type. Nothing of its own is saved beyond the trimmed
// curves' empty chunk.
#pragma once

#include "core/KxExport.h"
#include "curves/Kx2dSurfaceCurve.h"
#include "curves/KxTrimmedCurve.h"

class KX_API KxTrimmed2dSurfaceCurve : public KxTrimmedCurve<Kx2dSurfaceCurve, KxTrimmed2dSurfaceCurve> {
  using Base = KxTrimmedCurve<Kx2dSurfaceCurve, KxTrimmed2dSurfaceCurve>;
  KX_RUNTIME_TYPE(KxTrimmed2dSurfaceCurve, Base, Kx::KxTrimmed2dSurfaceCurveType)

 public:
  // Loading form.
  KxTrimmed2dSurfaceCurve();
  // Registers with model under 2301; input becomes reference 0.
  KxTrimmed2dSurfaceCurve(KxModel* model, KxCurve* input);
  KxTrimmed2dSurfaceCurve(const KxTrimmed2dSurfaceCurve& other);

  // --- The family's operations: the input's (neutral answers without one). ---

  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override;
  // 0: the vertices are the input's.
  int CVCount() override { return 0; }
  ZqControlVertex* GetCV(int t, int i) override;
  Kx::Status SetCV(int t, int i, ZqControlVertex cv) override;
  Kx::Status GetCVArray(KxObjectId2dArray& out) override;
  int CVUseCount(ReferenceTarget* cvId) override;
  Kx::Status RefineCV(int t, double parameter) override;
  Kx::Status InsertCV(int t, double parameter) override;
  int CVsOverMinimum() override;
  Kx::Status RemoveCV(int t, int index) override;
  Kx::Status RemoveCV(int t, ReferenceTarget* cvId) override;
  Kx::Status UnFuseCV(int t, ReferenceTarget* cvId) override;
  Kx::Status FuseCV(ReferenceTarget* oldId, ReferenceTarget* newId) override;
  Kx::Status Rebuild(int t, double amount, Kx::Parameterization p) override;
  Kx::Status Rebuild(int t, int cvCount, Kx::Parameterization p) override;
  Kx::Status Reparameterize(int t, Kx::Parameterization p) override;
  Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) override;
  Kx::AutoReParam AutoReparameterize() override;
  Kx::Status Close(int t) override;
  Kx::Status Open(int t) override;
  KxSurface* InputSurface() override;
  Kx::Status SetInputSurface(KxSurface* surface) override;
  int EditableCVCount() override;
  TqGePoint3d EditableCVPoint(int t, int i) override;
  Kx::Status EditableCV3dPoint(int t, int i, TqGePoint3d& out) override;
  ReferenceTarget* EditableCVId(int i) override;
  Kx::TrimType TrimType() override;
  int CanTrim() override;
  Kx::Status TrimSurface(Kx::TrimType type) override;
  using Kx2dSurfaceCurve::GetCVArray;
  // The input's list; an empty one without input.
  const KxObjectId2dArray& GetCVArray() const override;

  // The trimmed piece for any surface of the input's whole surface, with the input's trim type.
  ZqCurve* SurfaceTrimCurve(int t, ReferenceTarget* surface, int* type, Interval& valid) override;

  HostClassId ClassID() override;
  WStr ClassName() override;
  uint32_t SuperClassID() override;
};
