// KxSurface: the texture channel operations by channel number, forwarded to the surface's channel set
// (reference 0). Setters record the surface's undo snapshot first and end with its display
// invalidation; getters change nothing, a missing channel answering the values of a new one.
#include "surfaces/KxSurface.h"
#include "surfaces/KxTextureChannelSet.h"

// Answers null both without a channel set and when the set finds no channel of that number, so
// callers test the result once.
KxTextureChannel* KxSurface::GetTextureChannel(int channel) const {
  return m_channels != nullptr ? m_channels->FindChannel(channel) : nullptr;
}

// The undo snapshot and the invalidation bracket the set's call whatever status it returns, since
// the outcome is known only afterwards. Only a surface without a set refuses before anything is
// recorded.
Kx::Status KxSurface::SetTextureChannel(KxTextureChannel* channel) {
  if (m_channels == nullptr) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::Status status = m_channels->SetTextureChannel(channel);
  InvalidateForEdit(Kx::EditDisplay);
  return status;
}

int KxSurface::NumTextureChannels() const { return m_channels != nullptr ? m_channels->NumChannels() : 0; }

// i is a position in the set's list, not a channel number, so it pairs with NumTextureChannels()
// and not with GetTextureChannel().
KxTextureChannel* KxSurface::GetTextureChannelByIndex(int i) const {
  // Without a set the list is empty: every index is outside it.
  if (m_channels == nullptr) throw TabIndexError();
  return m_channels->GetChannelByIndex(i);
}

int KxSurface::TextureCoordinates(int channel) const {
  return m_channels != nullptr ? m_channels->TextureCoordinates(channel) : 0;
}

// The change itself goes through the NoInvalidate form, with the undo snapshot taken before it,
// while the old flag is still there to be recorded.
void KxSurface::SetTextureCoordinates(int on, int channel) {
  HoldForUndo(0, 0);
  SetTextureCoordinatesNoInvalidate(on, channel);
  InvalidateForEdit(Kx::EditDisplay);
}

void KxSurface::UnsetTextureCoordinates(int channel) { SetTextureCoordinates(0, channel); }

// Takes no undo snapshot and sends no invalidation. A caller that uses it directly has to do both
// itself, as SetTextureCoordinates does around it.
void KxSurface::SetTextureCoordinatesNoInvalidate(int on, int channel) {
  if (m_channels != nullptr) m_channels->SetTextureCoordinates(on, channel);
}

void KxSurface::UnsetTextureCoordinatesNoInvalidate(int channel) {
  SetTextureCoordinatesNoInvalidate(0, channel);
}

// All four conditions are tested before HoldForUndo, so a refused call leaves neither an undo
// record nor an invalidation behind. The corners are numbered 0 to 3.
Kx::Status KxSurface::SetTextureVertex(int i, float u, float v, int channel) {
  if (m_channels == nullptr || i < 0 || i > 3 || channel < 0) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::Status status = m_channels->SetTextureVertex(i, u, v, channel);
  InvalidateForEdit(Kx::EditDisplay);
  return status;
}

// Without a set u and v keep the values the caller gave them, so the status has to be checked
// before they are used.
Kx::Status KxSurface::GetTextureVertex(int i, float& u, float& v, int channel) const {
  if (m_channels == nullptr) return Kx::Failure;
  return m_channels->GetTextureVertex(i, u, v, channel);
}

// Writes the setter, getter and id getter of one parameter, so the five differ only in the value
// of which. The setter drops a negative channel or a missing set silently, as it has no status to
// return. The getter then answers the parameter's default, and the id getter null.
#define KX_SURFACE_TEXTURE_PARAMETER(Setter, Getter, IdGetter, which)                 \
  void KxSurface::Setter(int t, float value, int channel) {                           \
    if (m_channels == nullptr || channel < 0) return;                                 \
    HoldForUndo(0, 0);                                                                \
    m_channels->SetTextureParameter(t, which, value, channel);                        \
    InvalidateForEdit(Kx::EditDisplay);                                               \
  }                                                                                   \
  float KxSurface::Getter(int t, int channel) const {                                 \
    return m_channels != nullptr ? m_channels->TextureParameter(t, which, channel)    \
                                 : KxTextureChannel::DefaultParameter(which);         \
  }                                                                                   \
  ReferenceTarget* KxSurface::IdGetter(int channel) const {                           \
    return m_channels != nullptr ? m_channels->ParameterId(which, channel) : nullptr; \
  }

// For example, SetTextureUTile(t, 2.0f, 1) becomes SetTextureParameter(t, kUTile, 2.0f, 1) on the
// set, between the undo snapshot and the display invalidation.
KX_SURFACE_TEXTURE_PARAMETER(SetTextureUTile, TextureUTile, GetUTileId, KxTextureChannel::kUTile)
KX_SURFACE_TEXTURE_PARAMETER(SetTextureVTile, TextureVTile, GetVTileId, KxTextureChannel::kVTile)
KX_SURFACE_TEXTURE_PARAMETER(SetTextureUOffset, TextureUOffset, GetUOffsetId, KxTextureChannel::kUOffset)
KX_SURFACE_TEXTURE_PARAMETER(SetTextureVOffset, TextureVOffset, GetVOffsetId, KxTextureChannel::kVOffset)
KX_SURFACE_TEXTURE_PARAMETER(SetTextureAngle, TextureAngle, GetAngleId, KxTextureChannel::kAngle)

#undef KX_SURFACE_TEXTURE_PARAMETER

int KxSurface::UseTextureSurface(int channel) const {
  return m_channels != nullptr ? m_channels->UseTextureSurface(channel) : 0;
}

// Refuses before the snapshot, like the parameter setters, so a call that can't reach a channel
// records nothing.
void KxSurface::SetUseTextureSurface(int use, int channel) {
  if (m_channels == nullptr || channel < 0) return;
  HoldForUndo(0, 0);
  m_channels->SetUseTextureSurface(use, channel);
  InvalidateForEdit(Kx::EditDisplay);
}

KxNamedObject* KxSurface::TextureSurface(int channel) const {
  return m_channels != nullptr ? m_channels->TextureSurface(channel) : nullptr;
}

// Null stands for a refusal here as well as for whatever made the set return nothing. In the
// second case the snapshot and the invalidation have already taken place.
KxNamedObject* KxSurface::CreateTextureSurface(int channel, ZqSurface* surface) {
  if (m_channels == nullptr || channel < 0) return nullptr;
  HoldForUndo(0, 0);
  KxNamedObject* made = m_channels->CreateTextureSurface(channel, surface);
  InvalidateForEdit(Kx::EditDisplay);
  return made;
}

KxNamedObject* KxSurface::CreateDependentTextureSurface(int channel, KxSurface* source) {
  if (m_channels == nullptr || channel < 0) return nullptr;
  HoldForUndo(0, 0);
  KxNamedObject* made = m_channels->CreateDependentTextureSurface(channel, source);
  InvalidateForEdit(Kx::EditDisplay);
  return made;
}

// Passes this surface along because the conversion needs it: a channel without a map in use builds
// one from it, and a projected map is converted against its kernel surface at t.
Kx::Status KxSurface::ConvertToUserDefinedTextureSurface(int t, int channel) {
  if (m_channels == nullptr || channel < 0) return Kx::Failure;
  HoldForUndo(0, 0);
  const Kx::Status status = m_channels->ConvertToUserDefinedTextureSurface(t, channel, this);
  InvalidateForEdit(Kx::EditDisplay);
  return status;
}
