// Test support for the facades: a model fixture with the objects whose facades are plain (parameter,
// transform, ray), a curve, a plain surface and a CV surface, and a bitmap pair freed on scope exit.
#pragma once

#include <gtest/gtest.h>

#include "curves/CurveTestObjects.h"
#include "host/Bitmap.h"
#include "host/SetXFormPacket.h"
#include "params/KxRay.h"
#include "params/KxReal.h"
#include "params/KxTransform.h"
#include "surfaces/CVSurfaceTestSupport.h"

namespace facadetest {

class FacadeFixture : public cvsurfacetest::CVSurfaceFixture {
 protected:
  KxReal* NewReal() { return new KxReal(model, L"Offset", 2.5, 1); }
  KxTransform* NewTransform() { return new KxTransform(model, L"Transform", MakeIdentityPacket()); }
  KxRay* NewRay() {
    return new KxRay(model, L"Axis", TqGeRay3d(TqGePoint3d(1, 2, 3), TqGeVector3d(0, 0, 1)),
                     MakeIdentityPacket(), TqGeMatrix3d::kIdentity);
  }
  KxCurve* NewCurve() { return curvetest::MakeFreeLine(model, m_segment); }
  surfacetest::TestSurface* NewPlainSurface() { return NewSurface(surfacetest::FlatPatch().get()); }
  KxCVSurface* NewCVSurface() { return MakeSurface(*surfacetest::CurvedPatch()); }

  ZqCVCurve m_segment = curvetest::Segment();
};

// An image and mask handed out by GetBitmap, freed by the test as a caller must.
struct BitmapPair {
  HBITMAP image = nullptr;
  HBITMAP mask = nullptr;
  ~BitmapPair() {
    DeleteBitmap(image);
    DeleteBitmap(mask);
  }
};

}  // namespace facadetest
