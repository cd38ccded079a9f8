// ZqSurface: every kernel surface (kind 200 for a general one), with its parameter box, evaluation
// (points, first partials, normals), NURBS data, transformation by any affine matrix, and the display
// properties the system sets on it and the tessellator reads: material id, reverse-normal flag, the
// surface, displacement and curve approximation settings, and texture mapping per channel. The OCCT
// geometry sits behind an opaque pointer (ZqSurfaceOcct.h, kernel-private). The CV, sheet and texture
// kinds derive from it in their own headers.
#pragma once

#include <map>
#include <memory>
#include <vector>

#include "geom/TqGeMatrix3d.h"
#include "geom/TqGePoint2d.h"
#include "geom/TqGePoint3d.h"
#include "geom/TqGeVector3d.h"
#include "host/TessApprox.h"
#include "kernel/ZqControlVertex.h"
#include "kernel/ZqExport.h"
#include "kernel/ZqObject.h"

class ZqCurve;
class ZqSurface;
class ZqSurfaceEdgeId;
class ZqTextureSurface;
struct ZqSurfaceGeometry;
struct ZqSurfaceAccess;

// The NURBS description of a surface. A periodic direction lists its distinct control vertices only,
// and its knots as one period (each distinct knot repeated by its multiplicity, both ends included); an
// open direction has nU + orderU flat knots. ZqI::CreateSurfaceFromNurbsDataWithOutHiddenCVs takes
// exactly this back.
struct KX_KERNEL_API ZqNurbsSurfaceData {
  int nU = 0;
  int nV = 0;
  int orderU = 0;
  int orderV = 0;
  bool periodicU = false;
  bool periodicV = false;
  bool rational = false;
  std::vector<double> knotsU;
  std::vector<double> knotsV;
  std::vector<ZqControlVertex> cvs;  // vertex (i, j) at i * nV + j
};

// Texture mapping of one channel. The tessellator maps the normalised (u, v) of each vertex through
// the texture surface (when set), then the bilinear map of the four texture vertices (0: (0, 0),
// 1: (1, 0), 2: (0, 1), 3: (1, 1) of the square), then scales by the tiles, adds the offsets and turns
// by angle degrees about (0.5, 0.5).
struct KX_KERNEL_API ZqTextureChannelState {
  bool coordinates = false;
  float uTile = 1.0f;
  float vTile = 1.0f;
  float uOffset = 0.0f;
  float vOffset = 0.0f;
  float angle = 0.0f;
  float vertex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  std::unique_ptr<ZqSurface> textureSurface;  // owned copy; null = identity

  ZqTextureChannelState() = default;
  ZqTextureChannelState(const ZqTextureChannelState& o);
  ZqTextureChannelState& operator=(const ZqTextureChannelState& o);
  ~ZqTextureChannelState();
};

class KX_KERNEL_API ZqSurface : public ZqObject {
 public:
  // An empty surface (IsValid false) ready to Load.
  ZqSurface();
  ZqSurface(const ZqSurface& o);
  ZqSurface& operator=(const ZqSurface&) = delete;
  ~ZqSurface() override;

  // This object as a surface; null when it is none (or null).
  static ZqSurface* Cast(ZqObject* object);
  static const ZqSurface* Cast(const ZqObject* object);

  int Kind() const override { return ZqKind::kSurface; }
  ZqObject* Copy() const override;
  bool IsValid() const override;

  // The untrimmed parameter box (a sheet answers its base surface's); all 0 for an empty surface.
  void ParameterRange(double& uLo, double& uHi, double& vLo, double& vHi) const;
  // Point at (u, v). eOutOfRange outside the box (periodic directions wrap), eNoResult when empty.
  ZqI::errCode Evaluate(double u, double v, TqGePoint3d& point) const;
  // Point and first partials at (u, v); codes as Evaluate.
  ZqI::errCode EvaluatePartials(double u, double v, TqGePoint3d& point, TqGeVector3d& du,
                                TqGeVector3d& dv) const;
  // Point and unit normal (du x dv, not reversed by the reverse-normal flag); eNoResult where the
  // surface has no normal (a collapsed edge) and no nearby one can be found.
  ZqI::errCode EvaluateNormal(double u, double v, TqGePoint3d& point, TqGeVector3d& normal) const;
  // The edge of the untrimmed parameter box nearest to the parameter point uv (ZqSurfaceEdgeId 1 u-low,
  // 2 u-high, 3 v-low, 4 v-high), measured in the box scaled to the unit square, so that a long side
  // does not win by its length; points off the box count their distance to each edge segment. A closed
  // direction has no edges; ties go to the lower edge number. eBadInput for a non-finite uv,
  // eNotSupported when both directions are closed, eNoResult when empty (edge unchanged on failure).
  ZqI::errCode NearestEdge(const TqGePoint2d& uv, ZqSurfaceEdgeId& edge) const;
  // The edge of this surface that corresponds to oldEdge (1..4) of oldSurface, for a surface that takes
  // another's place (a copy, an edited or moved version): the midpoint of the old edge is projected onto
  // this surface and the nearest edge to its (u, v) taken (NearestEdge). reversed is 1 when the new edge
  // runs against the old one (their tangents at the midpoint point apart), else 0. eBadInput for a
  // missing old surface or another edge id, eNoResult when either surface is empty or the projection
  // fails, eNotSupported when this surface has no edges (closed both ways); newEdge unchanged on failure.
  ZqI::errCode CorrespondingEdge(const ZqSurfaceEdgeId& oldEdge, const ZqSurface* oldSurface,
                                 ZqSurfaceEdgeId& newEdge, int& reversed) const;
  // The NURBS description (see ZqNurbsSurfaceData); other geometry is converted. data untouched on error.
  ZqI::errCode NurbsData(ZqNurbsSurfaceData& data) const;
  bool IsPeriodicInU() const;
  bool IsPeriodicInV() const;
  // Fit parameters of an interpolated surface per direction (the parameters of its fit points); empty
  // when the surface was not made by interpolation.
  const std::vector<double>& FitParametersU() const;
  const std::vector<double>& FitParametersV() const;
  // Per-direction counts for iso-line densities: the control vertex counts, at least 1.
  int DisplayCountU() const;
  int DisplayCountV() const;
  // The iso-curve at u = u (running along V) or at v = v (running along U), exact, with the surface's
  // parametrisation in the other direction, into target, which must be a CV curve (kind 101, usually a
  // new empty one from ZqI::Factory) and is replaced whole. A periodic direction folds the parameter
  // into its period. eBadInput for another kind of target or a parameter that is not finite,
  // eOutOfRange outside an open direction's range, eNoResult for an empty surface; target unchanged
  // on failure.
  ZqI::errCode UIsoCurve(double u, ZqCurve& target) const;
  ZqI::errCode VIsoCurve(double v, ZqCurve& target) const;
  // Applies any affine matrix (p' = M p; non-uniform scale and mirrors included) in place. eBadInput
  // for a non-affine, non-finite or singular matrix (the surface is then unchanged).
  virtual ZqI::errCode Transform(const TqGeMatrix3d& m);

  // Material id, 1-based; the tessellator writes id - 1 on every face.
  int MaterialId() const { return m_materialId; }
  void SetMaterialId(int id) { m_materialId = id; }
  // Whether this surface's natural normal is flipped by the builder that made it (false unless a
  // builder says otherwise).
  bool FlipNormalState() const { return m_flipNormalState; }
  // Set by a builder whose result's natural normal is the reverse of what its inputs suggest.
  void SetFlipNormalState(bool flipped) { m_flipNormalState = flipped; }
  // Reverse-normal flag: the tessellator turns every face over and negates normals when set.
  void SetReverseNormal(bool reverse) { m_reverseNormal = reverse; }
  bool ReverseNormal() const { return m_reverseNormal; }

  // Approximation settings (copied; null clears). Their meaning is documented in ZqTessellate.h.
  void SetSurfApprox(const TessApprox* settings);
  void SetDispApprox(const TessApprox* settings);
  void ClearDispApprox() { m_dispApprox.reset(); }
  void SetCurveApprox(const TessApprox* settings);
  void ClearCurveApprox() { m_curveApprox.reset(); }
  const TessApprox* SurfApprox() const { return m_surfApprox.get(); }
  const TessApprox* DispApprox() const { return m_dispApprox.get(); }
  const TessApprox* CurveApprox() const { return m_curveApprox.get(); }

  // Texture coordinates on or off for a channel (>= 0; switching on creates the channel).
  void SetTextureCoordinates(int channel);
  void UnsetTextureCoordinates(int channel);
  // Tiles, offsets and angle (degrees) of a channel; creates it.
  void SetTextureMapping(float uTile, float vTile, float uOffset, float vOffset, float angle, int channel);
  // Texture vertex i (0..3) of a channel; other i give eOutOfRange and change nothing.
  ZqI::errCode SetTextureVertex(int i, float u, float v, int channel);
  // Stores a copy of textureSurface for the channel (the caller keeps its pointer); null clears.
  void SetTextureSurface(const ZqSurface* textureSurface, int channel);
  void ClearTextureSurface(int channel);
  // The channels set so far, by number.
  const std::map<int, ZqTextureChannelState>& TextureChannels() const { return m_channels; }
  // A new default texture surface (the identity map of the unit square); the caller owns it.
  ZqTextureSurface* DefaultTextureSurface(int channel) const;

 protected:
  enum ShareGeometryTag { kShareGeometry };
  // o's properties on an empty geometry, for copies that share o's geometry next (ZqSurfaceAccess).
  ZqSurface(const ZqSurface& o, ShareGeometryTag);

  bool SaveBody(ZqWriter& out) const override;
  bool LoadBody(ZqReader& in, uint32_t version, int kind) override;
  // Called after the geometry was replaced or changed in place (sheets drop their face).
  virtual void GeometryChanged() {}

 private:
  friend struct ZqSurfaceAccess;

  std::unique_ptr<ZqSurfaceGeometry> m_geom;
  int m_materialId = 1;
  bool m_flipNormalState = false;
  bool m_reverseNormal = false;
  std::unique_ptr<TessApprox> m_surfApprox;
  std::unique_ptr<TessApprox> m_dispApprox;
  std::unique_ptr<TessApprox> m_curveApprox;
  std::map<int, ZqTextureChannelState> m_channels;
};
