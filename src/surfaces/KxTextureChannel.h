// KxTextureChannel: one mapping channel of a surface's texture coordinates, kept as a model object in
// the surface's channel set (KxTextureChannelSet.h). It holds the tiling, offset and rotation of the
// mapping as animatable parameters (references 0 to 4: U tile, V tile, U offset, V offset, angle), the
// four texture vertices (the corners (0, 0), (1, 0), (0, 1), (1, 1) of the parameter square by
// default), a switch for the channel's coordinates and optionally a texture surface (reference 5) that
// maps the parameter square through a surface of its own. When a mesh is made the channel writes all
// of it onto the surface's kernel surface, which the tessellator reads.
//
// A parameter edit is a geometry change of its real and so reaches the surface as one; the channel's
// own setters (vertices, switches) are display changes and reach the surface through the set.
//
// Chunks: the named object's, then 1000 {8 float32: u and v of vertices 0 to 3; int32 coordinates on;
// int32 use texture surface; int32 channel number}. The undo snapshot is the named object's state and
// the same chunk 1000.
#pragma once

#include <cstdint>

#include "core/KxExport.h"
#include "core/KxNamedObject.h"

class KxReal;
class KxSurface;
class KxTextureSurface;

constexpr unsigned short kKxTextureChannelChunk = 1000;

class KX_API KxTextureChannel : public KxNamedObject {
  KX_RUNTIME_TYPE(KxTextureChannel, KxNamedObject, Kx::KxTextureChannelType)

 public:
  // The parameters in reference order.
  enum Parameter : int { kUTile = 0, kVTile = 1, kUOffset = 2, kVOffset = 3, kAngle = 4 };
  static constexpr int kParameterCount = 5;
  static constexpr int kTextureSurfaceSlot = 5;

  // Loading form: no parameters, defaults, channel 0; no registration.
  KxTextureChannel();
  // Registered with model, auto-created, with five new parameters (tiles 1, offsets 0, angle 0, no
  // world units) and the default vertices; coordinates and the texture surface off.
  KxTextureChannel(KxModel* model, int channel);
  // The named-object copy and a member copy (same parameter and texture surface pointers, unlinked):
  // the shallow copy of the model's copy operations.
  KxTextureChannel(const KxTextureChannel& other);
  ~KxTextureChannel() override;

  int GetChannel() const { return m_channel; }
  // The value a new channel's parameter has: tiles 1, offsets and angle 0.
  static float DefaultParameter(Parameter which);

  // The parameter's value at t (tiles 1, offsets and angle 0 without the parameter).
  float TextureParameter(int t, Parameter which);
  // KxReal::SetReal(t, value, geometry) on the parameter; nothing without it.
  void SetTextureParameter(int t, Parameter which, float value);
  ReferenceTarget* ParameterId(Parameter which) const;
  KxReal* ParameterReal(Parameter which) const { return m_parameters[which]; }

  int TextureCoordinates() const { return m_coordinates; }
  // Undo record, store, display invalidation.
  void SetTextureCoordinates(int on);
  // Vertex i (0 to 3) := (u, v), with undo record and display invalidation. Failure, nothing changed,
  // for another index.
  Kx::Status SetTextureVertex(int i, float u, float v);
  // u, v of vertex i; Failure, outputs untouched, for an index outside 0 to 3.
  Kx::Status GetTextureVertex(int i, float& u, float& v) const;
  int UseTextureSurface() const { return m_useTextureSurface; }
  // Undo record, store, display invalidation.
  void SetUseTextureSurface(int use);
  // The texture surface or null.
  KxNamedObject* TextureSurface() const { return m_textureSurface; }
  // 0 with the use flag off or no texture surface, 2 for a projected one (kind 17), else 1.
  Kx::TextureSurfaceType TextureSurfaceType() const;

  // The current texture surface (if any) deleted through the model, a new user-defined one becomes
  // reference 5, auto-created with this channel as owner: made by the kernel from a kernel surface, or
  // the default map of this channel of a surface. No undo record of the channel. Null without a model.
  KxNamedObject* CreateTextureSurface(ZqSurface* surface);
  KxNamedObject* CreateTextureSurface(KxSurface* surface);
  // The same with a new projected texture surface of source, after an undo record. Null, nothing
  // changed, without a source.
  KxNamedObject* CreateDependentTextureSurface(KxSurface* source);
  // By TextureSurfaceType: none makes a user-defined one of surface; a projected one becomes
  // user-defined for surface's shape at t; a user-defined one stays (Success). Failure when nothing
  // could be made.
  Kx::Status ConvertToUserDefinedTextureSurface(int t, KxSurface* surface);

  // Writes the channel onto the kernel surface of surface at t: coordinates on or off, then the
  // mapping read at t (each parameter narrowing valid), the vertices and the texture surface.
  // Nothing when the surface has no kernel surface at t.
  void ApplyToSurface(int t, KxSurface* surface, Interval& valid);
  // A new channel in model equal to this one, with new parameters (and texture surface) copied from
  // this channel's, each registered with model under its own code.
  KxTextureChannel* CopyToModel(KxModel* model) const;

  // The texture surface's current validity; infinite without one.
  using KxNamedObject::ValidityInterval;
  Interval ValidityInterval(int t) override;
  // Parameter changes always pass on: the channel itself never builds, so its own validity says
  // nothing about whether its dependents are up to date.
  void Invalidate(int stopIfInvalid) override;
  // Tells the dependents (the set) of a display change.
  void InvalidateDisplay() override;
  void DisplayChanged() override;
  void CollectTextureUsers(KxObjectIdSet& set) override;

  KxRuntimeTypeable* Copy() const override;

  int ReferenceSlotCount() override { return 6; }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  WStr SubAnimName(int i) override;
  // Shown when a parameter or the texture surface is animated.
  BOOL ShowAsSubAnim() override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The named-object chunks, then chunk 1000 (entered whatever its id). A short chunk fails.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  IOResult SaveFields(ISave* isave) const;
  IOResult LoadFields(ILoad* iload);
  // Sends the display change to the dependents.
  void NotifyDisplay();
  // Deletes the current texture surface and puts made in its place, owned by this channel.
  void PutTextureSurface(KxTextureSurface* made);

  int32_t m_channel = 0;
  KxReal* m_parameters[kParameterCount] = {nullptr, nullptr, nullptr, nullptr, nullptr};
  int32_t m_coordinates = 0;
  float m_vertex[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};
  int32_t m_useTextureSurface = 0;
  KxNamedObject* m_textureSurface = nullptr;
};
