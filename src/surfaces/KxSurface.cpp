// KxSurface: constructors and the mesh request.
#include "surfaces/KxSurface.h"

KxSurface::KxSurface() = default;

KxSurface::KxSurface(KxModel* model, Kx::Types type) : KxGeometry(model, type) {}

KxSurface::KxSurface(const KxSurface& other) : KxGeometry(other) {}

KxSurface::~KxSurface() = default;

// No kernel surface can be built before the surface kinds exist, so there is no mesh either.
ZqMesh* KxSurface::GetMesh(int, KxMeshType) { return nullptr; }
