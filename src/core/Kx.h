// Kx: the library's namespace class. It holds only nested enumerations (type codes, results, edit and
// trim kinds, parameterisations, directions, texture-surface kinds) and a few static helpers: the
// small object factory and the two clamps of kernel parameters. Run-time typing itself lives in
// KxRuntimeTypeable.h, class identifiers in KxClassIds.h.
#pragma once

#include <cstdint>

#include "core/KxExport.h"

class KxRuntimeTypeable;
class KxSurface;
class ZqCurve;
class ZqSurface;
class TqGePoint2d;

class KX_API Kx {
 public:
  // Type code of every class with run-time typing: model objects, facades and the classes of the
  // older file version. Curve families k = 0..19 number their abstract class 1300 + k, their whole
  // class 301 + k and their trimmed class 2300 + k. Code 202 is not used.
  enum Types : int32_t {
    KxRuntimeTypeableType = 0,

    // Object model, parameters and texture objects.
    KxExternalModelType = 6,
    KxGeometryType = 7,
    KxMasterControlType = 8,
    KxObjectType = 10,
    KxRealType = 11,
    KxTransformType = 12,
    KxRayType = 13,
    KxNonDependentTextureSurfaceType = 14,
    KxTextureChannelSetType = 15,
    KxTextureChannelType = 16,
    KxProjectedTextureSurfaceType = 17,
    KxTextureSurfaceType = 18,
    KxNonReferencedObjectType = 50,
    KxReferencedObjectType = 51,
    KxNamedObjectType = 52,

    // Control vertices.
    Kx25CVType = 100,
    Kx25NonDependentCVType = 101,
    Kx25NonDependentCVLiteType = 102,
    Kx252dCVType = 103,
    KxCVType = 110,
    KxNonDependentCVType = 111,
    KxNonDependentCVLiteType = 112,
    Kx2dCVType = 113,

    // Points.
    KxPointType = 200,
    KxNonDependentPointType = 201,
    KxCurveCurveIntersectionPointType = 203,
    KxCurveParameterPointType = 204,
    KxSurfaceParameterPointType = 205,
    KxPointOffsetPointType = 206,
    KxCurveSurfaceIntersectionPointType = 207,

    // Curves: the base, then whole classes (301 + k).
    KxCurveType = 300,
    Kx25WholeCVCurveType = 301,
    KxWholeFitPointCurveType = 302,
    KxWholeTransformCurveType = 303,
    KxWholeBlendCurveType = 304,
    KxWholeChamferCurveType = 305,
    KxWholeFilletCurveType = 306,
    KxWholeOffsetCurveType = 307,
    KxWholeExternalCurveType = 308,
    KxWholeMirrorCurveType = 309,
    KxWholeSurfaceParameterCurveType = 310,
    KxWholeNormalProjectCurveType = 311,
    KxWholeProjectedCurveType = 312,
    KxWholeSurfaceIntersectionCurveType = 313,
    Kx25Whole2dSurfaceCurveType = 314,
    KxWholeSurfaceOffsetCurveType = 315,
    Kx25WholeSurfaceFitPointCurveType = 316,
    KxWholeCVCurveType = 317,
    KxWhole2dSurfaceCurveType = 318,
    KxWholeSurfaceFitPointCurveType = 319,
    KxWholeSurfaceEdgeCurveType = 320,

    // Surfaces.
    KxSurfaceType = 400,
    KxOffsetSurfaceType = 401,
    KxWiggleSurfaceType = 402,
    Kx25CVSurfaceType = 403,
    KxFitPointSurfaceType = 404,
    KxTransformSurfaceType = 405,
    KxBlendSurfaceType = 406,
    KxExternalSurfaceType = 407,
    KxMirrorSurfaceType = 408,
    KxExtrudeSurfaceType = 409,
    KxLatheSurfaceType = 410,
    KxRuledSurfaceType = 411,
    KxULoftSurfaceType = 412,
    KxCapSurfaceType = 413,
    KxTrimmedSurfaceType = 414,
    KxUVLoftSurfaceType = 415,
    KxNSidedBlendSurfaceType = 416,
    Kx1RailSweepSurfaceType = 417,
    Kx2RailSweepSurfaceType = 418,
    KxMultiTrimmedSurfaceType = 419,
    KxNurbsDataSurfaceType = 420,
    KxCVSurfaceType = 421,
    KxFilletSurfaceType = 422,

    // Curve family classes (1300 + k).
    Kx25CVCurveType = 1300,
    KxFitPointCurveType = 1301,
    KxTransformCurveType = 1302,
    KxBlendCurveType = 1303,
    KxChamferCurveType = 1304,
    KxFilletCurveType = 1305,
    KxOffsetCurveType = 1306,
    KxExternalCurveType = 1307,
    KxMirrorCurveType = 1308,
    KxSurfaceParameterCurveType = 1309,
    KxNormalProjectCurveType = 1310,
    KxProjectedCurveType = 1311,
    KxSurfaceIntersectionCurveType = 1312,
    Kx252dSurfaceCurveType = 1313,
    KxSurfaceOffsetCurveType = 1314,
    Kx25SurfaceFitPointCurveType = 1315,
    KxCVCurveType = 1316,
    Kx2dSurfaceCurveType = 1317,
    KxSurfaceFitPointCurveType = 1318,
    KxSurfaceEdgeCurveType = 1319,

    // Trimmed curve classes (2300 + k).
    Kx25TrimmedCVCurveType = 2300,
    KxTrimmedFitPointCurveType = 2301,
    KxTrimmedTransformCurveType = 2302,
    KxTrimmedBlendCurveType = 2303,
    KxTrimmedChamferCurveType = 2304,
    KxTrimmedFilletCurveType = 2305,
    KxTrimmedOffsetCurveType = 2306,
    KxTrimmedExternalCurveType = 2307,
    KxTrimmedMirrorCurveType = 2308,
    KxTrimmedSurfaceParameterCurveType = 2309,
    KxTrimmedNormalProjectCurveType = 2310,
    KxTrimmedProjectedCurveType = 2311,
    KxTrimmedSurfaceIntersectionCurveType = 2312,
    Kx25Trimmed2dSurfaceCurveType = 2313,
    KxTrimmedSurfaceOffsetCurveType = 2314,
    Kx25TrimmedSurfaceFitPointCurveType = 2315,
    KxTrimmedCVCurveType = 2316,
    KxTrimmed2dSurfaceCurveType = 2317,
    KxTrimmedSurfaceFitPointCurveType = 2318,
    KxTrimmedSurfaceEdgeCurveType = 2319,

    // Facades.
    KxUIObjectType = 10010,
    KxUIRealType = 10011,
    KxUITransformType = 10012,
    KxUIRayType = 10013,
    KxUITextureSurfaceType = 10014,
    KxUIExternalModelType = 10015,
    KxUICVType = 10100,
    KxUIPointType = 10200,
    KxUICurveCurveIntersectionPointType = 10203,
    KxUICurveParameterPointType = 10204,
    KxUISurfaceParameterPointType = 10205,
    KxUIPointOffsetPointType = 10206,
    KxUICurveSurfaceIntersectionPointType = 10207,
    KxUISurfaceType = 10400,
    KxUIOffsetSurfaceType = 10401,
    KxUICVSurfaceType = 10403,
    KxUIFitPointSurfaceType = 10404,
    KxUITransformSurfaceType = 10405,
    KxUIBlendSurfaceType = 10406,
    KxUIExternalSurfaceType = 10407,
    KxUIMirrorSurfaceType = 10408,
    KxUIExtrudeSurfaceType = 10409,
    KxUILatheSurfaceType = 10410,
    KxUIRuledSurfaceType = 10411,
    KxUILoftedSurfaceType = 10412,
    KxUIULoftSurfaceType = 10413,
    KxUICapSurfaceType = 10414,
    KxUITrimmedSurfaceType = 10415,
    KxUIUVLoftSurfaceType = 10416,
    KxUINSidedBlendSurfaceType = 10417,
    KxUI1RailSweepSurfaceType = 10418,
    KxUI2RailSweepSurfaceType = 10419,
    KxUIMultiTrimmedSurfaceType = 10420,
    KxUINurbsDataSurfaceType = 10421,
    KxUISurfaceTexturesType = 10422,
    KxUIFilletSurfaceType = 10423,
    KxUICurveType = 11300,
    KxUICVCurveType = 11301,
    KxUIFitPointCurveType = 11302,
    KxUITransformCurveType = 11303,
    KxUIBlendCurveType = 11304,
    KxUIChamferCurveType = 11305,
    KxUIFilletCurveType = 11306,
    KxUIOffsetCurveType = 11307,
    KxUIExternalCurveType = 11308,
    KxUIMirrorCurveType = 11309,
    KxUISurfaceParameterCurveType = 11310,
    KxUINormalProjectCurveType = 11311,
    KxUIProjectedCurveType = 11312,
    KxUI2dSurfaceCurveType = 11313,
    KxUISurfaceIntersectionCurveType = 11314,
    KxUISurfaceOffsetCurveType = 11315,
    KxUISurfaceFitPointCurveType = 11316,
    KxUISurfaceEdgeCurveType = 11317,
  };

  // Result of every operation that can fail. Callers test for Success or for non-zero.
  enum Status : int32_t { Failure = 0, Success = 1 };

  // What an edit changed: the geometry (full invalidation) or only how the object is displayed.
  enum EditTypes : int32_t { EditGeometry = 0, EditDisplay = 1 };

  // How a trim generator trims its input. TrimNone removes the trimmed successor; TrimKeepOther keeps
  // the other side of the trim point or curve.
  enum TrimType : int32_t { TrimNone = 0, TrimKeep = 1, TrimKeepOther = 2 };

  // Knot spacing of an explicit rebuild or reparameterisation.
  enum Parameterization : int32_t { ChordLength = 0, Centripetal = 1, Uniform = 2 };

  // The automatic reparameterisation that CV curves and surfaces apply after every rebuild.
  enum AutoReParam : int32_t {
    AutoReParamOff = 0,
    AutoReParamChordLength = 1,
    AutoReParamCentripetal = 2,
    AutoReParamUniform = 3,
  };

  // A parameter direction of a surface.
  enum SurfDirection : int32_t { SurfDirectionU = 1, SurfDirectionV = 2 };

  // The kind of texture surface a texture channel uses.
  enum TextureSurfaceType : int32_t {
    TextureSurfaceNone = 0,
    TextureSurfaceUser = 1,
    TextureSurfaceProjected = 2,
  };

  Kx& operator=(const Kx&) = default;

  // Makes an empty object (through its loading constructor, which registers nothing) for the codes
  // of the free and light control vertices (111, 112) and the offset, wiggle and CV surfaces (401,
  // 402, 421) and returns its typeable part, owned by the caller. Any other code, or no memory: null.
  // Loading does not use it: the host's class registry makes the objects of a file.
  static KxRuntimeTypeable* Factory(Types code);

  // p clamped into curve's parameter range [start, end]; p itself for a null curve.
  static double CurveParameterInRange(double p, ZqCurve* curve);

  // uv clamped into surface's parameter rectangle, u and v separately; uv itself for a null surface.
  static TqGePoint2d SurfaceParameterPointInRange(TqGePoint2d uv, ZqSurface* surface);

  // uv as fractions of from's untrimmed parameter box at t, placed at the same fractions in to's box
  // (KxSurface::GetUntrimmedParameterRange). A direction in which from's box has no width keeps its
  // parameter; a null surface keeps uv.
  static TqGePoint2d MapSurfaceParameterPoint(int t, TqGePoint2d uv, KxSurface* from, KxSurface* to);
};
