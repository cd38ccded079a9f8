// KxTextureChannelSet: the texture channels of one surface, held by the surface as its reference 0.
// Its references are its channels in creation order (reference i is list entry i); channels are only
// ever appended, each channel number at most once. Every per-channel operation is addressed by channel
// number: setters make a missing channel first, getters answer the defaults of a new channel without
// making one (a negative number is never a channel).
//
// Display changes of a channel reach the set and then the surface as display changes; the set relays
// the texture-user walk to the surfaces that hold it.
//
// Chunks: the named object's, then 1000 {int32 channel count}; the channels come back as references.
// The undo snapshot is the named object's state and the same chunk.
#pragma once

#include "core/KxExport.h"
#include "core/KxNamedObject.h"
#include "host/Tab.h"
#include "surfaces/KxTextureChannel.h"

constexpr unsigned short kKxTextureChannelSetChunk = 1000;
// The most channels a set holds; a saved count beyond it is damage.
constexpr int kKxMaxTextureChannels = 1 << 16;

class KX_API KxTextureChannelSet : public KxNamedObject {
  KX_RUNTIME_TYPE(KxTextureChannelSet, KxNamedObject, Kx::KxTextureChannelSetType)

 public:
  // Loading form: no channels; no registration.
  KxTextureChannelSet();
  // Registered with model, no channels, auto-created, named "Texture Channels".
  explicit KxTextureChannelSet(KxModel* model);
  // The named-object copy with the same channel pointers (unlinked): the model's shallow copy.
  KxTextureChannelSet(const KxTextureChannelSet& other);
  ~KxTextureChannelSet() override;

  // The channel with that number (first in list order), or null.
  KxTextureChannel* FindChannel(int channel) const;
  // Undo record, a new channel of that number appended as the last reference, display invalidation;
  // the channel. Null, nothing changed, for a number the set already holds or a negative one.
  KxTextureChannel* AddChannel(int channel);
  // The channel of that number, made by AddChannel when missing; null for a negative number.
  KxTextureChannel* FindOrAddChannel(int channel);
  int NumChannels() const { return m_channels.Count(); }
  // Entry i; the host table's range exception for an index outside the list.
  KxTextureChannel* GetChannelByIndex(int i) const { return m_channels[i]; }
  // Puts channel in place of the channel of the same number, which is deleted through the model;
  // Failure, nothing changed, when the set holds no channel of that number.
  Kx::Status SetTextureChannel(KxTextureChannel* channel);

  // --- Per-channel operations (see the file comment for missing channels). ---

  int TextureCoordinates(int channel) const;
  // Switching on makes a missing channel, switching off does not.
  void SetTextureCoordinates(int on, int channel);
  Kx::Status SetTextureVertex(int i, float u, float v, int channel);
  Kx::Status GetTextureVertex(int i, float& u, float& v, int channel) const;
  void SetTextureParameter(int t, KxTextureChannel::Parameter which, float value, int channel);
  float TextureParameter(int t, KxTextureChannel::Parameter which, int channel) const;
  ReferenceTarget* ParameterId(KxTextureChannel::Parameter which, int channel) const;
  int UseTextureSurface(int channel) const;
  void SetUseTextureSurface(int use, int channel);
  KxNamedObject* TextureSurface(int channel) const;
  Kx::TextureSurfaceType TextureSurfaceType(int channel) const;
  // Declared for the texture surface kinds; null (0) and no change until they exist.
  KxNamedObject* CreateTextureSurface(int channel, ZqSurface* surface);
  KxNamedObject* CreateDependentTextureSurface(int channel, KxSurface* source);
  Kx::Status ConvertToUserDefinedTextureSurface(int t, int channel, KxSurface* surface);

  // Every channel's ApplyToSurface, in list order.
  void ApplyToSurface(int t, KxSurface* surface, Interval& valid);
  // The intersection of the texture-surface validities of the channels whose coordinates are on.
  using KxNamedObject::ValidityInterval;
  Interval ValidityInterval(int t) override;
  // A new set in model with a CopyToModel of each channel in the same order.
  KxTextureChannelSet* CopyToModel(KxModel* model) const;

  // As for channels: changes always pass on, display changes travel to the dependents.
  void Invalidate(int stopIfInvalid) override;
  void InvalidateDisplay() override;
  void DisplayChanged() override;
  void CollectTextureUsers(KxObjectIdSet& set) override;

  KxRuntimeTypeable* Copy() const override;

  int ReferenceSlotCount() override { return m_channels.Count(); }
  ReferenceTarget* ReferenceSlotTarget(int i) override;
  // Grows the list when i is at or past its end (below the channel bound).
  void AssignReferenceSlot(int i, ReferenceTarget* target) override;
  // "Channel n" (n the channel number + 1) for a channel that shows itself, else "Unknown".
  WStr SubAnimName(int i) override;
  BOOL ShowAsSubAnim() override;

  HostClassId ClassID() override;
  uint32_t SuperClassID() override;
  WStr ClassName() override;

  IOResult Save(ISave* isave) override;
  // The named-object chunks, then chunk 1000 with the count (the list gets that many empty entries).
  // A short chunk or a count outside 0 to kKxMaxTextureChannels fails.
  IOResult Load(ILoad* iload) override;
  IOResult SaveState(ISave* isave, BOOL callBase) override;
  IOResult LoadState(ILoad* iload, BOOL callBase) override;

 private:
  IOResult SaveCount(ISave* isave) const;
  IOResult LoadCount(ILoad* iload);

  Tab<KxTextureChannel*> m_channels;
};
