// Kx2dSurfaceCurve: the family class of surface-space CV curves (type 1317), curves that lie on one
// input surface and are defined in its (u, v) parameter space: a kernel CV curve on the surface whose
// control vertices are Kx2dCV model objects, each a normalised (u, v) place on the surface and a
// weight. Moving a vertex moves the curve on the surface; moving the curve to another surface keeps
// every vertex's normalised place.
//
// The whole class (KxWhole2dSurfaceCurve) holds the vertices, the kernel template and the surface-trim
// state and does the edits; the trimmed class (KxTrimmed2dSurfaceCurve) hands every operation declared
// here on to its input curve, except CVCount (0). Every such curve can trim its surface (the protocol
// of KxSurfaceTrim.h) and converts into a new surface-space curve or surface fit-point curve on the
// same surface. The family has no data of its own and no class id.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "curves/KxSurfaceTrim.h"
#include "geom/TqGePoint3d.h"
#include "kernel/ZqControlVertex.h"
#include "params/KxCV.h"

class KxObjectId2dArray;

class KX_API Kx2dSurfaceCurve : public KxCurve, public KxCVGridOwner, public KxSurfaceTrimmer {
  KX_RUNTIME_TYPE(Kx2dSurfaceCurve, KxCurve, Kx::Kx2dSurfaceCurveType)

 public:
  // Loading form.
  Kx2dSurfaceCurve() = default;
  // Registers with model under code.
  Kx2dSurfaceCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  // The curve part only.
  Kx2dSurfaceCurve(const Kx2dSurfaceCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order (KxWhole2dSurfaceCurve documents each). ---

  // Takes over a trim made by another curve (no undo record, no invalidation); returns trimmedSurface.
  KxSurface* SetTrimmedSurface(KxSurface* trimmedSurface, Kx::TrimType type) override = 0;
  // Number of control vertices.
  virtual int CVCount() = 0;
  // Vertex i at t in surface parameters (u, v, z, w), owned by the vertex; null when missing.
  virtual ZqControlVertex* GetCV(int t, int i) = 0;
  // Sets vertex i at t (cv in surface parameters).
  virtual Kx::Status SetCV(int t, int i, ZqControlVertex cv) = 0;
  // out := a copy of the vertex id list (n x 1).
  virtual Kx::Status GetCVArray(KxObjectId2dArray& out) = 0;
  // How many positions hold cvId.
  virtual int CVUseCount(ReferenceTarget* cvId) = 0;
  // Knot insertion at parameter: the shape kept, every vertex replaced.
  virtual Kx::Status RefineCV(int t, double parameter) = 0;
  // One new control vertex near parameter, the other vertex objects kept.
  virtual Kx::Status InsertCV(int t, double parameter) = 0;
  // Removable control vertices (the count above the order).
  virtual int CVsOverMinimum() = 0;
  // Removes the control point at index; every vertex replaced.
  virtual Kx::Status RemoveCV(int t, int index) = 0;
  // Removes every position holding cvId; the other vertex objects kept.
  virtual Kx::Status RemoveCV(int t, ReferenceTarget* cvId) = 0;
  // Every position holding cvId gets a vertex of its own.
  virtual Kx::Status UnFuseCV(int t, ReferenceTarget* cvId) = 0;
  // Every position holding oldId takes newId.
  virtual Kx::Status FuseCV(ReferenceTarget* oldId, ReferenceTarget* newId) = 0;
  // Redistributes the control points by the kernel's amount, or to cvCount, then spaces knots by p.
  virtual Kx::Status Rebuild(int t, double amount, Kx::Parameterization p) = 0;
  virtual Kx::Status Rebuild(int t, int cvCount, Kx::Parameterization p) = 0;
  // New knot spacing, the vertices kept.
  virtual Kx::Status Reparameterize(int t, Kx::Parameterization p) = 0;
  // Sets (and applies when it changes) the automatic knot spacing; the mode.
  virtual Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) = 0;
  virtual Kx::AutoReParam AutoReparameterize() = 0;
  // Makes the curve periodic or open; every vertex replaced.
  virtual Kx::Status Close(int t) = 0;
  virtual Kx::Status Open(int t) = 0;
  // The surface the curve lies on.
  KxSurface* InputSurface() override = 0;
  // Moves the curve to surface at the same normalised places (a trim moves with it).
  virtual Kx::Status SetInputSurface(KxSurface* surface) = 0;
  // Control vertices offered for editing.
  virtual int EditableCVCount() = 0;
  // Vertex i's (u, v, z) at t as a point; the origin when missing.
  virtual TqGePoint3d EditableCVPoint(int t, int i) = 0;
  // Vertex i's place on the surface at t. Failure, out untouched, without a vertex or kernel surface.
  virtual Kx::Status EditableCV3dPoint(int t, int i, TqGePoint3d& out) = 0;
  // Id of vertex i; null outside the list.
  virtual ReferenceTarget* EditableCVId(int i) = 0;
  Kx::TrimType TrimType() override = 0;
  int CanTrim() override = 0;
  Kx::Status TrimSurface(Kx::TrimType type) override = 0;

  // --- The vertices' view of their owner (KxCVGridOwner). ---

  // The vertex id list; an empty one for a curve without vertices of its own.
  const KxObjectId2dArray& GetCVArray() const override = 0;
  // Surface-space curves have no transform of their own.
  ReferenceTarget* GetTransformId() const override { return nullptr; }

  // --- Fixed answers of the family. ---

  int IsCurveOnSurface() override { return 1; }
  KxSurface* BaseSurface() override { return InputSurface(); }
  int CanConvertToSurfaceCVCurve() override { return 1; }
  int CanConvertToSurfaceFitPointCurve() override { return 1; }
  // A new whole surface-space curve (cvCount vertices after redistribution, or the kernel's own count
  // for 0) or surface fit-point curve made from this curve at t on InputSurface() takes its place; the
  // new curve's id, or null.
  ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount) override;
  ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount) override;
};
