// KxCVCurve: the family class of CV curves (type 1316), the free NURBS curves of a model. A CV curve is
// defined by its own control vertices, which are model objects of their own (light vertices, or free
// ones once fused with other curves or surfaces), kept by id in an n x 1 grid; the vertices list the
// curve as their owner and invalidate it when they move. The whole class (KxWholeCVCurve) holds the
// vertices and the kernel template and does the edits; the trimmed class (KxTrimmedCVCurve) hands
// every operation declared here on to its input curve.
//
// Both concrete classes register with the model under 1316.
#pragma once

#include "core/KxExport.h"
#include "curves/KxCurve.h"
#include "geom/TqGeVector3d.h"
#include "params/KxCV.h"

class KxObjectId2dArray;

class KX_API KxCVCurve : public KxCurve, public KxCVGridOwner {
  KX_RUNTIME_TYPE(KxCVCurve, KxCurve, Kx::KxCVCurveType)

 public:
  KxCVCurve() = default;
  KxCVCurve(KxModel* model, Kx::Types code) : KxCurve(model, code) {}
  KxCVCurve(const KxCVCurve& other) : KxCurve(other) {}

  // --- The family's operations, in slot order (KxWholeCVCurve documents each). ---

  // The id of the curve's transform; null when it has none.
  ReferenceTarget* GetTransformId() const override = 0;
  // Number of control vertices (the kernel template's count).
  virtual int EditableCVCount() = 0;
  // Position of control vertex i at t; the origin for an index outside the list or a missing vertex.
  virtual TqGePoint3d EditableCVPoint(int t, int i) = 0;
  // Id of control vertex i; null for an index outside the list.
  virtual ReferenceTarget* EditableCVId(int i) = 0;
  // Makes parameter u the start of the closed curve of time t. Failure for an open curve.
  virtual Kx::Status MakeFirst(int t, double u) = 0;
  // The same vertices on a new degree (1 .. MaximumDegree()).
  virtual Kx::Status SetDegree(int degree) = 0;
  virtual int MaximumDegree() = 0;
  // Reshapes the curve of time t to pass through p with first derivative v at u.
  virtual Kx::Status FitThroughPointAndTangent(int t, double u, TqGePoint3d p, TqGeVector3d v) = 0;
  // Extends the open curve of time t from its end nearer u to p.
  virtual Kx::Status Extend(int t, double u, TqGePoint3d p) = 0;
  // Closes (periodic) or opens the curve of time t.
  virtual Kx::Status Close(int t) = 0;
  virtual Kx::Status Open(int t) = 0;
  // Inserts the knot u into the curve of time t, keeping its shape (one vertex more, all replaced).
  virtual Kx::Status RefineCV(int t, double u) = 0;
  // Adds one control vertex near u, keeping every other vertex object.
  virtual Kx::Status InsertCV(int t, double u) = 0;
  // Number of vertices above the curve's order (0 when there are not more).
  virtual int CVsOverMinimum() = 0;
  // Removes control vertex i. Failure for a bad index or when the order would not be kept.
  virtual Kx::Status RemoveCV(int i) = 0;
  // Refits the curve of time t within distance d, or with exactly count vertices, then spaces the
  // knots by p; every vertex is replaced.
  virtual Kx::Status Rebuild(int t, double d, Kx::Parameterization p) = 0;
  virtual Kx::Status Rebuild(int t, int count, Kx::Parameterization p) = 0;
  // Spaces the knots of the curve of time t by p.
  virtual Kx::Status Reparameterize(int t, Kx::Parameterization p) = 0;
  // Stores the automatic knot spacing applied after every rebuild (applied at once when it changes).
  virtual Kx::Status AutoReparameterize(int t, Kx::AutoReParam mode) = 0;
  virtual Kx::AutoReParam AutoReparameterize() = 0;
  // ids := the vertex grid (n x 1). Success.
  virtual Kx::Status GetCVArray(KxObjectId2dArray& ids);
  // The vertex grid itself (the control vertices' view of their owner).
  const KxObjectId2dArray& GetCVArray() const override = 0;
};
