// KxCurve: the abstract base of every curve kind (type 300: IsKindOf(300) answers 1 for every curve).
//
// A curve keeps the kernel curve of its last rebuild together with the validity interval it holds
// for, and builds it lazily: GetCurve at a time inside the interval answers the cache (a null result
// included), at any other time the class's ComputeCurve runs and asks its parents at the same time.
// From the kernel curve come the display poly-line (through the model's kernel curve record), the
// bounding box of its control vertices and the parameter bounds; the error poly-line comes from the
// class's error points, for clients that draw something where a curve cannot be built.
//
// Every concrete curve belongs to a family of an abstract family class, a whole class and a trimmed
// class (KxWholeCurve.h, KxTrimmedCurve.h). A trimmed curve's input stays in the model hidden: its
// HasBeenTrimmed flag is set, it is not top level and has no error poly-line. A curve whose parent
// goes becomes a free curve of its current shape (MakeNonDependent), made by the maker that the free
// curve class registers (SetFreeCurveMaker).
//
// Saved data: the geometry chunks, then chunk 1020 {int32 HasBeenTrimmed; int32 material id}; older
// files carry 1000 (no data: HasBeenTrimmed is the AutoCreated flag) or 1010 {int32 HasBeenTrimmed}.
// The undo snapshot adds both int32 raw.
#pragma once

#include <cstdint>
#include <memory>

#include "core/KxExport.h"
#include "core/KxGeometry.h"
#include "geom/TqArray.h"
#include "geom/TqGePoint3d.h"

class KxBounds;
class KxSurface;
class PolyLine;
class ZqCurve;

constexpr unsigned short kKxCurveAutoCreatedChunk = 1000;
constexpr unsigned short kKxCurveTrimmedChunk = 1010;
constexpr unsigned short kKxCurveChunk = 1020;

// Point flags of the display and error poly-lines: an end point, and an inner point of a line.
constexpr uint32_t kKxPolyPtEnd = 1024;
constexpr uint32_t kKxPolyPtInner = 1536;

class KX_API KxCurve : public KxGeometry {
  KX_RUNTIME_TYPE(KxCurve, KxGeometry, Kx::KxCurveType)

 public:
  // Makes the free curve that takes the place of a dependent curve of the given shape (only read),
  // registered with model; null when none can be made. The free curve class registers it.
  using FreeCurveMaker = KxCurve* (*)(KxModel* model, const ZqCurve& shape);

  // Loading form: nothing cached, HasBeenTrimmed 0, material id 1; no registration.
  KxCurve();
  // Registers with model under code (the class's registration code, KxCurveFamilies.h).
  KxCurve(KxModel* model, Kx::Types code);
  // The geometry part, HasBeenTrimmed and the material id; nothing cached.
  KxCurve(const KxCurve& other);
  KxCurve& operator=(const KxCurve&) = delete;
  // Frees the kernel curve and both poly-lines.
  ~KxCurve() override;

  // The member copy of every curve class's copies: the geometry part first when deep is non-zero,
  // then HasBeenTrimmed and the material id. The caches are empty afterwards.
  void AssignFrom(const KxCurve& source, int deep);

  // --- Virtual protocol, in slot order after KxGeometry's. ---

  // Frees the kernel curve and both poly-lines; the next request at any time builds again. The
  // validity interval stays, so a change of a parent still reaches the dependents.
  virtual void ClearCaches();
  // 1 for the trimmed class of every family.
  virtual int IsTrimmed();
  // The untrimmed root of the curve's trim chain; this for a whole curve.
  virtual KxCurve* WholeCurve();
  // The immediate input of a trimmed curve; this for a whole curve.
  virtual KxCurve* BaseCurve();
  // Makes a trimmed curve on this curve cut by generator, puts it in this curve's place and returns
  // it; null when the curve cannot be trimmed (the base answer).
  virtual KxCurve* SetCurveTrimPointGenerator(ReferenceTarget* generator);
  // The trimmed curve's generator; null at this level.
  virtual ReferenceTarget* CurveTrimPointGenerator();
  // 1 for the curves that lie on a surface; BaseSurface is that surface (null at this level).
  virtual int IsCurveOnSurface();
  virtual KxSurface* BaseSurface();
  // Reverses the curve's direction; Failure at this level (CanReverse 0).
  virtual Kx::Status Reverse();
  virtual int CanReverse();
  virtual int MaterialId();
  // Records undo, stores id, display invalidation. Ids below 1 are refused (no change).
  virtual void SetMaterialId(int id);
  // Conversions into curves on a surface; 0 and null at this level.
  virtual int CanConvertToSurfaceCVCurve();
  virtual ReferenceTarget* ConvertToSurfaceCVCurve(int t, int cvCount);
  virtual int CanConvertToSurfaceFitPointCurve();
  virtual ReferenceTarget* ConvertToSurfaceFitPointCurve(int t, int pointCount);
  // The class's rebuild: a new kernel curve at t (null when none can be built); sets the object's
  // validity to the interval the result holds for and narrows valid by it. A null result holds only
  // over what its inputs narrowed, exactly as a curve does: a failure at one time never stands for
  // another time at which the inputs differ.
  virtual ZqCurve* ComputeCurve(int t, Interval& valid) = 0;
  // New points along the kernel curve at t (the caller owns them), from the model's kernel curve
  // record; null without a kernel curve.
  virtual TqArray<TqGePoint3d>* Tessellate(int t);
  // New error points (the caller owns them) shown where the curve cannot be built; null: none.
  virtual TqArray<TqGePoint3d>* ComputeErrorPoints(int t);

  // --- Non-virtual operations. ---

  // The kernel curve at t, owned by the curve and valid until it rebuilds; valid is narrowed by its
  // validity, a null result's included. Null when the curve cannot be built at t, or when asked again
  // while building itself (valid then narrowed to t alone).
  ZqCurve* GetCurve(int t, Interval& valid);
  // bounds := closed over the kernel curve's parameter range at t. Failure, bounds unchanged, without
  // a kernel curve.
  Kx::Status GetBounds(int t, KxBounds& bounds);
  // The display poly-line at t (owned by the curve); null when the curve cannot be built. A closed
  // curve's line is flagged closed and does not repeat its first point.
  PolyLine* GetPolyLine(int t);
  // The error poly-line at t (owned by the curve); null when the class has no error points or the
  // curve is a hidden trim input.
  PolyLine* GetErrorPolyLine(int t);
  // New points (the caller owns them): the kernel curve's start and end at t, the error points of the
  // curves derived from this one. Null without a kernel curve at t.
  TqArray<TqGePoint3d>* EndPoints(int t);
  int HasBeenTrimmed() const { return m_hasBeenTrimmed; }
  // Records undo, stores the flag (0 or 1), geometry invalidation.
  void SetHasBeenTrimmed(int flag);
  // This curve's name := other's name; nothing for null.
  void CopyNameFrom(KxObject* other);
  // The conversion of a curve on surface into a whole surface CV curve: the curve's trim curve on
  // surface at t as a kernel CV curve on it (its vertices redistributed to cvCount unless 0) becomes a
  // new KxWhole2dSurfaceCurve, which with replace non-zero takes this curve's place (name, owners and a
  // trim this curve made go to it). The new curve's id; null, nothing changed, when this curve cannot
  // be built at t or gives no curve on surface.
  ReferenceTarget* CreateSurfaceCVCurve(int t, int cvCount, KxSurface* surface, int replace);
  // The conversion of a curve on surface into a whole surface fit-point curve on surface through
  // pointCount points spread evenly over the kernel curve's parameter range at t (one fewer on a
  // closed curve, which stays closed when three or more remain); with replace non-zero it takes this
  // curve's place (name, owners and a trim of the surface go over). Its id, or null, nothing made, for
  // a curve that cannot convert, has no kernel curve on a surface at t, or a count below 2.
  ReferenceTarget* CreateSurfaceFitPointCurve(int t, int pointCount, KxSurface* surface, int replace);
  // 1 when candidate is this curve or depends on it through its references: taking it as an input
  // would make the curve its own parent. Every input setter refuses such a candidate.
  int WouldDependOnItself(ReferenceTarget* candidate);

  // The maker of free curves (null until the free curve class registers one).
  static void SetFreeCurveMaker(FreeCurveMaker maker);
  static FreeCurveMaker GetFreeCurveMaker();

  // Whether a kernel curve or poly-line is held (for tests of the cache and clients that poll).
  bool HasCachedCurve() const { return m_curve != nullptr; }
  bool HasCachedPolyLine() const { return m_polyLine != nullptr; }
  bool HasCachedErrorPolyLine() const { return m_errorPolyLine != nullptr; }

  // --- Overrides. ---

  // GetCurve(t) with an infinite interval.
  void UpdateGeometryCache(int t) override;
  // 0 while the curve is a hidden trim input.
  int IsTopLevel() override;
  // The box of the kernel curve's control vertices at t; an empty box without a kernel curve.
  Box3* GenerateBoundingBox(int t) override;
  // Frees both poly-lines, then the named object's display invalidation.
  void InvalidateDisplay() override;
  // A parent is being deleted: the curve becomes free (or, on a surface, a surface CV curve).
  void DependentBeingDeleted(int t, ReferenceTarget* object) override;
  // A trimmed curve adds its input to alsoDelete; other curves the objects' default.
  Kx::Status DeleteAlsoIdSet(KxObjectIdSet& alsoDelete, KxObjectIdSet& owned) override;
  // Replaces the curve by a free curve of its shape at t and returns that curve's id. A hidden trim
  // input is deleted instead (null). A curve that cannot be built at t, or for which no free curve
  // can be made, is kept as it is (null).
  ReferenceTarget* MakeNonDependent(int t) override;
  // The curve facade (KxUICurve), made on first request and cached, whatever the kind.
  KxUIObject* UIObject(int kind) override;

  IOResult Save(ISave* isave) override;
  // The geometry chunks, then one chunk (1000, 1010 or 1020; another id is skipped). A short chunk
  // gives IOResultError.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 protected:
  // Puts trimmed (just made on this curve, registered with the model) in this curve's place, cut by
  // generator, named like this curve, and returns it. Null, with trimmed deleted, when the model
  // cannot make the replacement. The whole and trimmed classes' SetCurveTrimPointGenerator.
  KxCurve* TrimWith(KxCurve* trimmed, ReferenceTarget* generator);
  // Makes curve (or none) the reference in slot, undo recorded, full invalidation: the single-input
  // families' SetInputCurve. Failure, nothing changed, for a curve that is this one or depends on it.
  Kx::Status SetInputReference(int slot, KxCurve* curve);
  // Whether the kernel curve (or a null result) of the build for t is held.
  bool CachedAt(int t) const { return HoldsCacheAt(t); }
  // Inside ComputeCurve: the kernel curve of this curve's previous build, which the cache has dropped
  // as out of date, for a kind that brings it up to date in its own storage instead of making a new
  // one (null when there is none: the first build, or the caches were cleared since). Nothing else
  // holds it: poly-lines and dependents' builds copy what they read, undo records hold no kernel
  // curves. A caller may have changed it while it was cached.
  std::unique_ptr<ZqCurve> TakeLastCurve();

 private:
  // Brings the caches to t: a rebuild unless the build for t is held.
  void RefreshAt(int t);
  void FreePolyLines();
  // The caches are out of date at the time asked: ClearCaches, except that the kernel curve is kept
  // aside until the next build (TakeLastCurve).
  void DropStaleCaches();
  // The material word of every poly-line point.
  uint32_t MaterialWord() const;

  ZqCurve* m_curve = nullptr;
  // The kernel curve of the previous build, out of date, while the next build runs.
  std::unique_ptr<ZqCurve> m_lastCurve;
  PolyLine* m_polyLine = nullptr;
  PolyLine* m_errorPolyLine = nullptr;
  int32_t m_hasBeenTrimmed = 0;
  int32_t m_materialId = 1;
  // Set while ComputeCurve runs: a request from inside the rebuild (a reference cycle) answers null.
  bool m_computing = false;
};
