// KxUIObject: the base of the property facades through which a client's user interface reads and edits
// one model object by index: booleans, bounded animatable reals, seed points, start points and
// re-pickable parents (dependents), an icon code and a bitmap pair. A facade is made by its object on
// first request, cached and owned by it, and keeps only a non-owning pointer to the object it serves:
// every read goes to the object at call time and every write is one edit of it with its own undo
// record. Typing is its only base, at its start, so its casts need no pointer adjustment.
#pragma once

#include "core/Kx.h"
#include "core/KxExport.h"
#include "core/KxRuntimeTypeable.h"
#include "geom/TqGePoint3d.h"
#include "host/Bitmap.h"
#include "ui/WnPickParams.h"

class KxBounds;
class KxCurve;
class KxObject;
class KxPoint;
class KxSurface;
class PolyShape;
struct SetXFormPacket;

// Bits of DependentPropertiesMask: what the client may pick for a dependent and which parts of the
// pick record the facade reads.
constexpr int kKxPickCurve = 0x001;
constexpr int kKxPickSurface = 0x002;
constexpr int kKxPickPoint = 0x004;
// For the client only (the cap surface's dependent).
constexpr int kKxPickClientCap = 0x008;
// The pick's surface edge is read.
constexpr int kKxPickSurfaceEdge = 0x010;
// The pick's curve end is read.
constexpr int kKxPickCurveEnd = 0x020;
// For the client only (chamfer, fillet and parameter or intersection points).
constexpr int kKxPickClientPosition = 0x040;
// Only a curve lying on a surface is accepted.
constexpr int kKxPickCurveOnSurface = 0x080;
// A position on the picked object is wanted.
constexpr int kKxPickPosition = 0x100;

// Icon code of a trimmed surface's facade (and of any surface facade whose display surface is not its
// object).
constexpr int kKxTrimmedSurfaceIcon = 44;

class KX_API KxUIObject : public KxRuntimeTypeable {
  KX_RUNTIME_TYPE(KxUIObject, KxRuntimeTypeable, Kx::KxUIObjectType)

 public:
  ~KxUIObject() override;
  KxUIObject(const KxUIObject&) = delete;
  KxUIObject& operator=(const KxUIObject&) = delete;

  // A new facade of the same class and fields; the caller owns it and deletes it.
  virtual KxUIObject* Copy() const = 0;

  // --- Booleans: 0 visible, 1 renderable of the object; other indices read 0 and write nothing. ---
  virtual int NumBooleans();
  virtual int GetBoolean(int index);
  // One edit of the object with its undo record.
  virtual void SetBoolean(int index, int value);
  virtual int BooleanIsValid(int index);

  // --- Reals at time t (none here); indices a class does not handle read 0.0 and write nothing. ---
  virtual int NumReals();
  virtual double GetReal(int index, int t);
  virtual void SetReal(int index, int t, double value);
  // Leaves bounds unchanged for an index the class does not handle.
  virtual void GetBounds(int index, int t, KxBounds& bounds);
  virtual int IsKeyAtTime(int index, int t);
  virtual int RealIsValid(int index, int t);

  // --- Seed and start points at t (none here); Failure leaves point unchanged. ---
  virtual int NumSeedPoints();
  virtual Kx::Status GetSeedPoint(int index, int t, TqGePoint3d& point);
  virtual int NumStartPoints();
  virtual int StartPointIsValid(int index, int t);
  virtual Kx::Status GetStartPoint(int index, int t, TqGePoint3d& point);

  // --- Re-pickable parents (none here). ---
  virtual int NumDependents();
  // kKxPick* bits of dependent index; 0 for an index the class does not handle.
  virtual int DependentPropertiesMask(int index);
  // Hands the picked object (resolved in the object's model) to the setter of dependent index; an
  // unknown id or an object of the wrong kind changes nothing.
  virtual void SetDependent(int index, WnPickParams& pick);

  // The client's icon code of the object kind (0 default).
  virtual int IconIndex();
  // Loads the facade's list image and mask, new handles the caller owns and frees with DeleteBitmap.
  // 1 when both were loaded, else 0 (a loaded one is still handed out).
  virtual Kx::Status GetBitmap(HBITMAP& image, HBITMAP& mask);

  // --- Plain forwards to the object. ---
  int HasGizmo();
  PolyShape* GetGizmoPolyShape(int t, double size);
  TqGePoint3d GetGizmoCenter(int t);
  Kx::Status SetTransform(int t, const SetXFormPacket& packet);

  // The object the facade shows.
  KxObject* Object() const { return m_object; }

  // The object of this facade's model whose id the pick names; null for a null id, an id the model
  // does not hold (a deleted object, another model's), or a facade without a model.
  KxObject* ResolvePickedObject(const WnPickParams& pick) const;
  // The picked object when it is of the kind; else null.
  KxSurface* ResolvePickedSurface(const WnPickParams& pick) const;
  KxCurve* ResolvePickedCurve(const WnPickParams& pick) const;
  KxPoint* ResolvePickedPoint(const WnPickParams& pick) const;

 protected:
  // A facade of object (not owned); made by the object's factory or a Copy.
  explicit KxUIObject(KxObject* object);

  // Loads image and mask from the library's bitmaps: the GetBitmap of a facade with its own pair.
  static Kx::Status LoadBitmapPair(int imageId, int maskId, HBITMAP& image, HBITMAP& mask);
  // Tile 0 of the default strips 104 and 105, one 16 x 15 image and its mask.
  static Kx::Status LoadDefaultBitmapPair(HBITMAP& image, HBITMAP& mask);

 private:
  KxObject* m_object;
};
