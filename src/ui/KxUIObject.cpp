// KxUIObject: the base protocol (visible and renderable booleans, nothing else), the forwards to the
// object, pick resolution and bitmap loading.
#include "ui/KxUIObject.h"

#include "core/KxModel.h"
#include "core/KxObject.h"
#include "curves/KxCurve.h"
#include "params/KxPoint.h"
#include "resources/KxResources.h"
#include "surfaces/KxSurface.h"

namespace {

// Answers the index-based property calls with defaults that derived facades can override: two
// booleans kept in the object, and zero counts for reals, seed points, start points and
// dependents. Gizmo and transform calls go straight to the object, falling back to 0, null, a
// default point or Failure when there is none. Picks are looked up in the object's own model, then
// narrowed to a kind by Cast. The bitmap loaders are static and use no facade state.
constexpr int kDefaultImage = 104;
constexpr int kDefaultMask = 105;
constexpr int kTileWidth = 16;

}  // namespace

KxUIObject::KxUIObject(KxObject* object) : m_object(object) {}

KxUIObject::~KxUIObject() = default;

int KxUIObject::NumBooleans() { return 2; }

// NumBooleans stays 2 even without an object, so a caller looping over the count can arrive here
// with a null pointer and reads 0 for both.
int KxUIObject::GetBoolean(int index) {
  if (m_object == nullptr) return 0;
  switch (index) {
    case 0:
      return m_object->IsVisible();
    case 1:
      return m_object->IsRenderable();
    default:
      return 0;
  }
}

// An index such as 2 matches neither test and writes nothing; the value is handed on as given, not
// reduced to 0 or 1.
void KxUIObject::SetBoolean(int index, int value) {
  if (m_object == nullptr) return;
  if (index == 0) m_object->SetVisible(value);
  if (index == 1) m_object->SetRenderable(value);
}

int KxUIObject::BooleanIsValid(int) { return 1; }

int KxUIObject::NumReals() { return 0; }

double KxUIObject::GetReal(int, int) { return 0.0; }

void KxUIObject::SetReal(int, int, double) {}

void KxUIObject::GetBounds(int, int, KxBounds&) {}

int KxUIObject::IsKeyAtTime(int, int) { return 0; }

// The index is ignored, so 1 does not mean that the real exists; NumReals gives the range.
int KxUIObject::RealIsValid(int, int) { return 1; }

int KxUIObject::NumSeedPoints() { return 0; }

Kx::Status KxUIObject::GetSeedPoint(int, int, TqGePoint3d&) { return Kx::Failure; }

int KxUIObject::NumStartPoints() { return 0; }

int KxUIObject::StartPointIsValid(int, int) { return 1; }

Kx::Status KxUIObject::GetStartPoint(int, int, TqGePoint3d&) { return Kx::Failure; }

int KxUIObject::NumDependents() { return 0; }

int KxUIObject::DependentPropertiesMask(int) { return 0; }

void KxUIObject::SetDependent(int, WnPickParams&) {}

int KxUIObject::IconIndex() { return 0; }

Kx::Status KxUIObject::GetBitmap(HBITMAP& image, HBITMAP& mask) { return LoadDefaultBitmapPair(image, mask); }

int KxUIObject::HasGizmo() { return m_object != nullptr ? m_object->HasGizmo() : 0; }

PolyShape* KxUIObject::GetGizmoPolyShape(int t, double size) {
  return m_object != nullptr ? m_object->GetGizmoPolyShape(t, size) : nullptr;
}

TqGePoint3d KxUIObject::GetGizmoCenter(int t) {
  return m_object != nullptr ? m_object->GetGizmoCenter(t) : TqGePoint3d();
}

Kx::Status KxUIObject::SetTransform(int t, const SetXFormPacket& packet) {
  return m_object != nullptr ? m_object->SetTransform(t, packet) : Kx::Failure;
}

// The model is reached through the object, so both are tested before the lookup.
KxObject* KxUIObject::ResolvePickedObject(const WnPickParams& pick) const {
  if (m_object == nullptr || m_object->Model() == nullptr) return nullptr;
  return m_object->Model()->FindObject(pick.object);
}

KxSurface* KxUIObject::ResolvePickedSurface(const WnPickParams& pick) const {
  return KxSurface::Cast(ResolvePickedObject(pick));
}

KxCurve* KxUIObject::ResolvePickedCurve(const WnPickParams& pick) const {
  return KxCurve::Cast(ResolvePickedObject(pick));
}

KxPoint* KxUIObject::ResolvePickedPoint(const WnPickParams& pick) const {
  return KxPoint::Cast(ResolvePickedObject(pick));
}

// Both loads run before either is tested, so after Failure one handle may still be live and need
// freeing.
Kx::Status KxUIObject::LoadBitmapPair(int imageId, int maskId, HBITMAP& image, HBITMAP& mask) {
  image = LoadBitmap(KxFindResource, imageId);
  mask = LoadBitmap(KxFindResource, maskId);
  return image != nullptr && mask != nullptr ? Kx::Success : Kx::Failure;
}

Kx::Status KxUIObject::LoadDefaultBitmapPair(HBITMAP& image, HBITMAP& mask) {
  // The default pair is stored as strips; a list wants one tile, as every other pair gives.
  image = LoadBitmapTile(KxFindResource, kDefaultImage, kTileWidth, 0);
  // Uses the same width and tile index as the image, so that the mask matches it.
  mask = LoadBitmapTile(KxFindResource, kDefaultMask, kTileWidth, 0);
  return image != nullptr && mask != nullptr ? Kx::Success : Kx::Failure;
}
