// KxTextureChannel: construction with its five parameters, the channel's fields and setters, writing the
// channel onto a kernel surface, the copy into another model, messages, the animation-tree entries, and
// the chunk and snapshot of the channel's fields.
#include "surfaces/KxTextureChannel.h"

#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Control.h"
#include "host/Streams.h"
#include "kernel/ZqSurface.h"
#include "params/KxReal.h"
#include "surfaces/KxNonDependentTextureSurface.h"
#include "surfaces/KxProjectedTextureSurface.h"
#include "surfaces/KxSurface.h"

namespace {

// Both tables are indexed by the Parameter value and by reference slot, so their order has to
// match the enum. A new parameter needs an entry in each.
constexpr int kParameterNames[KxTextureChannel::kParameterCount] = {34, 35, 36, 37, 25};
constexpr double kParameterDefaults[KxTextureChannel::kParameterCount] = {1.0, 1.0, 0.0, 0.0, 0.0};
constexpr int kTextureSurfaceName = 43;

// Makes the empty channel that the loader fills: no parameters are created, since the file's
// references bring them.
ReferenceTarget* MakeLoadingChannel() { return new KxTextureChannel(); }

struct ChannelClassRegistration {
  ChannelClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxTextureChannelType), kKxSuperClassId, &MakeLoadingChannel);
  }
};
// Its constructor registers the class during static initialisation, before any file can be loaded
// through the registry.
const ChannelClassRegistration g_channelClassRegistration;

bool IsAnimatedTarget(ReferenceTarget* target) { return target != nullptr && target->IsAnimated(); }

// A new real in model with the value, name and bounds of source; its controller (if any) is cloned so
// that the copy animates alike without sharing the source's. Registered under its own code.
KxReal* CopyRealToModel(const KxReal& source, KxModel* model) {
  auto* copy = dynamic_cast<KxReal*>(source.Copy());
  if (copy == nullptr) return nullptr;
  // The copy holds the controller pointer raw, without a link of its own.
  Control* controller = source.GetController();
  // Empties the slot directly, so the ReplaceReference below doesn't try to release a link the
  // copy never had. The controller pointer was saved one step earlier for cloning.
  copy->AssignReferenceSlot(0, nullptr);
  if (model != nullptr) model->AddObject(copy, Kx::KxRealType);
  if (controller != nullptr) copy->ReplaceReference(0, CloneRefHierarchy(controller), TRUE);
  return copy;
}

// A member copy holds its source's references raw, without links. A controller (a user map's point
// animation) is cloned, as a model's copy clones it, so the copy animates alike on its own; an
// unclonable one is shared rather than lost. An object is linked again when it is an object of model
// (a projected texture surface's source), else dropped (a source elsewhere would dangle once it went).
void LinkCopiedReferences(KxNamedObject& copy, KxModel* model) {
  // Each slot is emptied before it is linked again, for the same reason as in CopyRealToModel. A
  // target that is neither a controller nor an object of model simply stays out.
  for (int i = 0; i < copy.ReferenceSlotCount(); ++i) {
    ReferenceTarget* target = copy.ReferenceSlotTarget(i);
    if (target == nullptr) continue;
    copy.AssignReferenceSlot(i, nullptr);
    if (copy.IsControllerRef(i)) {
      ReferenceTarget* clone = CloneRefHierarchy(target);
      copy.ReplaceReferenceAndNotify(i, clone != nullptr ? clone : target);
      continue;
    }
    auto* object = dynamic_cast<KxObject*>(target);
    if (object != nullptr && model != nullptr && object->Model() == model)
      copy.ReplaceReferenceAndNotify(i, target);
  }
}

// A member copy names its source's owners: the owner from becomes to.
void ReplaceOwner(KxObject& copy, ReferenceTarget* from, ReferenceTarget* to) {
  // A copy that didn't name from as an owner is left alone, so it doesn't gain an owner its source
  // never had.
  if (copy.IsOwnedBy(from) == 0) return;
  copy.RemoveOwner(from);
  copy.AddOwner(to);
}

}  // namespace

KxTextureChannel::KxTextureChannel() = default;

// Builds the five parameters with their default values and links each into the slot of its index.
// This form is for new channels; loading uses the default constructor, which leaves the slots
// empty.
KxTextureChannel::KxTextureChannel(KxModel* model, int channel)
    : KxNamedObject(model, Kx::KxTextureChannelType), m_channel(channel) {
  SetAutoCreated(1);
  for (int i = 0; i < kParameterCount; ++i) {
    const WStr name(GetString(kParameterNames[i]));
    auto* real = new KxReal(model, name.data(), kParameterDefaults[i], 0);
    ReplaceReferenceAndNotify(i, real->ObjectId());
  }
}

// The parameter and map pointers are copied as they are, without reference links, so the copy
// points at the source's objects. Whoever makes such a copy has to clear or relink them before it
// is used, as CopyToModel does.
KxTextureChannel::KxTextureChannel(const KxTextureChannel& other)
    : KxNamedObject(other),
      m_channel(other.m_channel),
      m_coordinates(other.m_coordinates),
      m_useTextureSurface(other.m_useTextureSurface),
      m_textureSurface(other.m_textureSurface) {
  for (int i = 0; i < kParameterCount; ++i) m_parameters[i] = other.m_parameters[i];
  for (int i = 0; i < 4; ++i) {
    m_vertex[i][0] = other.m_vertex[i][0];
    m_vertex[i][1] = other.m_vertex[i][1];
  }
}

KxTextureChannel::~KxTextureChannel() = default;

// Static, so that a surface without a channel set can answer with the same values a new channel
// would have. which isn't range-checked.
float KxTextureChannel::DefaultParameter(Parameter which) {
  return static_cast<float>(kParameterDefaults[which]);
}

// The interval is thrown away, so the answer holds for t alone. Code that needs to know how long a
// value lasts has to go the way ApplyToSurface does.
float KxTextureChannel::TextureParameter(int t, Parameter which) {
  KxReal* real = m_parameters[which];
  if (real == nullptr) return static_cast<float>(kParameterDefaults[which]);
  Interval ignored = InfiniteTimeInterval;
  return static_cast<float>(real->GetReal(t, ignored));
}

// The value lives in the parameter's real, so the edit is made there and the channel takes no
// snapshot of its own fields. With the slot empty the call does nothing.
void KxTextureChannel::SetTextureParameter(int t, Parameter which, float value) {
  if (KxReal* real = m_parameters[which]) real->SetReal(t, value, Kx::EditGeometry);
}

ReferenceTarget* KxTextureChannel::ParameterId(Parameter which) const {
  return m_parameters[which] != nullptr ? m_parameters[which]->ObjectId() : nullptr;
}

// Any nonzero value is stored as 1, the same form LoadFields restores.
void KxTextureChannel::SetTextureCoordinates(int on) {
  HoldForUndo(0, 0);
  m_coordinates = on != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditDisplay);
}

// The index is checked before the snapshot, so a refused corner records no undo. The coordinates
// themselves are stored without a range check, as values beyond 0 to 1 are ordinary for texture
// mapping.
Kx::Status KxTextureChannel::SetTextureVertex(int i, float u, float v) {
  if (i < 0 || i > 3) return Kx::Failure;
  HoldForUndo(0, 0);
  m_vertex[i][0] = u;
  m_vertex[i][1] = v;
  InvalidateForEdit(Kx::EditDisplay);
  return Kx::Success;
}

Kx::Status KxTextureChannel::GetTextureVertex(int i, float& u, float& v) const {
  if (i < 0 || i > 3) return Kx::Failure;
  u = m_vertex[i][0];
  v = m_vertex[i][1];
  return Kx::Success;
}

// Only the flag changes. The map stays linked in its slot, so switching back on finds it again.
void KxTextureChannel::SetUseTextureSurface(int use) {
  HoldForUndo(0, 0);
  m_useTextureSurface = use != 0 ? 1 : 0;
  InvalidateForEdit(Kx::EditDisplay);
}

// A stored map that is switched off counts as none. Any map that isn't a projected one counts as a
// user map.
Kx::TextureSurfaceType KxTextureChannel::TextureSurfaceType() const {
  if (m_useTextureSurface == 0 || m_textureSurface == nullptr) return Kx::TextureSurfaceNone;
  return m_textureSurface->IsKindOf(Kx::KxProjectedTextureSurfaceType) ? Kx::TextureSurfaceProjected
                                                                       : Kx::TextureSurfaceUser;
}

// The map being replaced is deleted from the model before the new one takes its slot, so a channel
// doesn't leave old maps behind. made must not be null.
void KxTextureChannel::PutTextureSurface(KxTextureSurface* made) {
  KxModel* model = Model();
  if (m_textureSurface != nullptr && model != nullptr)
    model->DeleteObject(m_textureSurface->ObjectId(), nullptr);
  made->SetAutoCreated(this);
  ReplaceReferenceAndNotify(kTextureSurfaceSlot, made->ObjectId());
}

KxNamedObject* KxTextureChannel::CreateTextureSurface(ZqSurface* surface) {
  if (Model() == nullptr) return nullptr;
  auto* made = new KxNonDependentTextureSurface(Model(), surface);
  PutTextureSurface(made);
  return made;
}

// Passes the channel number too, so the new map can be built from that channel of the surface.
KxNamedObject* KxTextureChannel::CreateTextureSurface(KxSurface* surface) {
  if (Model() == nullptr) return nullptr;
  auto* made = new KxNonDependentTextureSurface(Model(), surface, m_channel);
  PutTextureSurface(made);
  return made;
}

KxNamedObject* KxTextureChannel::CreateDependentTextureSurface(KxSurface* source) {
  // Without a source there is nothing to project.
  if (Model() == nullptr || source == nullptr) return nullptr;
  HoldForUndo(0, 0);
  auto* made = new KxProjectedTextureSurface(Model(), source);
  PutTextureSurface(made);
  return made;
}

// A map that is present but switched off also lands in the first case, so it is replaced by a new
// one made from surface. A user map needs no work and answers Success.
Kx::Status KxTextureChannel::ConvertToUserDefinedTextureSurface(int t, KxSurface* surface) {
  switch (TextureSurfaceType()) {
    case Kx::TextureSurfaceNone:
      return CreateTextureSurface(surface) != nullptr ? Kx::Success : Kx::Failure;
    case Kx::TextureSurfaceProjected: {
      Interval scratch = InfiniteTimeInterval;
      // target stays null when there is no surface or it has no shape at t; the projected map is
      // then converted without one.
      const ZqSurface* target = surface != nullptr ? surface->GetSurface(t, scratch) : nullptr;
      auto* projected = KxProjectedTextureSurface::Cast(m_textureSurface);
      return projected != nullptr && projected->MakeNonDependent(t, target) != nullptr ? Kx::Success
                                                                                       : Kx::Failure;
    }
    default:
      return Kx::Success;
  }
}

// Brings the kernel surface in line with the channel at t, in order: coordinates on or off, the
// five parameters with the corners, then the map. valid is narrowed by the parameters only. The
// surface's and the map's own intervals go to local ones.
void KxTextureChannel::ApplyToSurface(int t, KxSurface* surface, Interval& valid) {
  if (surface == nullptr) return;
  Interval scratch = InfiniteTimeInterval;
  ZqSurface* g = surface->GetSurface(t, scratch);
  if (g == nullptr || m_channel < 0) return;
  // Asked now: a later change of a parameter has to reach the surface again.
  SetValidity(InfiniteTimeInterval);
  // With coordinates off the kernel channel is removed and the parameters aren't read, so they
  // don't narrow valid.
  if (m_coordinates == 0) {
    g->UnsetTextureCoordinates(m_channel);
    return;
  }
  // Each real narrows valid by its own interval, so one animated parameter is enough to have the
  // caller apply the channel again at another time. An empty slot gives its default and narrows
  // nothing.
  float values[kParameterCount];
  for (int i = 0; i < kParameterCount; ++i) {
    values[i] = m_parameters[i] != nullptr ? static_cast<float>(m_parameters[i]->GetReal(t, valid))
                                           : static_cast<float>(kParameterDefaults[i]);
  }
  g->SetTextureChannel(m_channel, values[kUTile], values[kVTile], values[kUOffset], values[kVOffset],
                       values[kAngle], m_vertex);
  auto* texture = KxTextureSurface::Cast(m_textureSurface);
  if (m_useTextureSurface != 0 && texture != nullptr) {
    // The build count is noted before the map is asked for, because the pointer alone can't tell:
    // a rebuilt surface might be placed at the address of the old one.
    const uint32_t builds = surface->SurfaceBuilds();
    Interval own = InfiniteTimeInterval;
    const ZqSurface* map = texture->GetTextureSurface(t, g, own);
    // Building the map may have rebuilt the surface (a source built on it): the next mesh applies the
    // channel to the new one.
    Interval again = InfiniteTimeInterval;
    const ZqSurface* now = surface->GetSurface(t, again);
    // If the count went from 4 to 5, or the pointer differs, g may no longer exist. Nothing
    // further is done to it, not even the clearing at the end.
    if (surface->SurfaceBuilds() != builds || now != g) return;
    if (map != nullptr) {
      g->SetTextureSurface(map, m_channel);
      return;
    }
  }
  // Reached when the map is switched off, missing, or has no shape at t. It removes a map set by
  // an earlier call, which would otherwise stay on the kernel surface.
  g->ClearTextureSurface(m_channel);
}

// Makes a channel of its own in model: the parameters and the map are copied, not shared, and
// their owner entry is moved from this channel to the copy. A parameter that is missing or can't
// be copied leaves its slot empty, and its default then applies. A null model skips the
// registration steps.
KxTextureChannel* KxTextureChannel::CopyToModel(KxModel* model) const {
  auto* copy = new KxTextureChannel(*this);
  if (copy == nullptr) return nullptr;
  ReferenceTarget* self = const_cast<KxTextureChannel*>(this)->ObjectId();
  // The member copy holds this channel's pointers without links: cleared before real references go in.
  for (int i = 0; i < kParameterCount; ++i) copy->m_parameters[i] = nullptr;
  copy->m_textureSurface = nullptr;
  if (model != nullptr) model->AddObject(copy, Kx::KxTextureChannelType);
  copy->SetHostFlag(kKxRemappedHostFlag);
  for (int i = 0; i < kParameterCount; ++i) {
    if (m_parameters[i] == nullptr) continue;
    KxReal* real = CopyRealToModel(*m_parameters[i], model);
    if (real == nullptr) continue;
    ReplaceOwner(*real, self, copy->ObjectId());
    copy->ReplaceReferenceAndNotify(i, real->ObjectId());
  }
  // The map's copy still holds its source's references without links, so LinkCopiedReferences has
  // to run on it before the copy can be used apart from this channel.
  if (m_textureSurface != nullptr) {
    auto* surface = dynamic_cast<KxNamedObject*>(m_textureSurface->Copy());
    if (surface != nullptr) {
      copy->ReplaceReferenceAndNotify(kTextureSurfaceSlot, surface->ObjectId());
      if (model != nullptr) model->AddObject(surface, surface->Type());
      ReplaceOwner(*surface, self, copy->ObjectId());
      LinkCopiedReferences(*surface, model);
    }
  }
  return copy;
}

// Covers the map only. The intervals of the parameters reach the caller through ApplyToSurface's
// valid.
Interval KxTextureChannel::ValidityInterval(int) {
  return m_textureSurface != nullptr ? m_textureSurface->ValidityInterval() : InfiniteTimeInterval;
}

void KxTextureChannel::Invalidate(int) { KxNamedObject::Invalidate(0); }

void KxTextureChannel::NotifyDisplay() { NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage); }

// The base's invalidation runs first and the dependents are told afterwards, so a dependent that
// reacts at once sees this channel already invalidated.
void KxTextureChannel::InvalidateDisplay() {
  KxNamedObject::InvalidateDisplay();
  NotifyDisplay();
}

void KxTextureChannel::DisplayChanged() { InvalidateDisplay(); }

void KxTextureChannel::CollectTextureUsers(KxObjectIdSet& set) { NotifyCollectTextureUsers(set); }

// A member copy with unlinked pointers. Use CopyToModel for a channel that is to live on its own.
KxRuntimeTypeable* KxTextureChannel::Copy() const { return new KxTextureChannel(*this); }

// The slot numbering here has to agree with AssignReferenceSlot: the parameters from 0, then the
// map at kTextureSurfaceSlot. Other indexes answer null.
ReferenceTarget* KxTextureChannel::ReferenceSlotTarget(int i) {
  if (i >= 0 && i < kParameterCount)
    return m_parameters[i] != nullptr ? m_parameters[i]->ObjectId() : nullptr;
  if (i == kTextureSurfaceSlot) return m_textureSurface != nullptr ? m_textureSurface->ObjectId() : nullptr;
  return nullptr;
}

// Stores the pointer and nothing more; making or releasing the link is up to the caller. A target
// of the wrong type becomes null through the cast, which the readers above treat as an empty slot.
void KxTextureChannel::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i >= 0 && i < kParameterCount) {
    m_parameters[i] = dynamic_cast<KxReal*>(target);
  } else if (i == kTextureSurfaceSlot) {
    m_textureSurface = dynamic_cast<KxNamedObject*>(target);
  }
}

WStr KxTextureChannel::SubAnimName(int i) {
  if (i < 0 || i > kTextureSurfaceSlot) return WStr(L" ");
  return WStr(GetString(kTextureSurfaceName));
}

// The channel appears as soon as one parameter has an animated controller or its map is animated.
// A controller that is present but not animated doesn't count.
BOOL KxTextureChannel::ShowAsSubAnim() {
  for (KxReal* real : m_parameters) {
    if (real != nullptr && IsAnimatedTarget(real->GetController())) return TRUE;
  }
  return m_textureSurface != nullptr && m_textureSurface->IsAnimated() ? TRUE : FALSE;
}

HostClassId KxTextureChannel::ClassID() { return KxClassIdOf(Kx::KxTextureChannelType); }
uint32_t KxTextureChannel::SuperClassID() { return kKxSuperClassId; }
WStr KxTextureChannel::ClassName() { return WStr(L"KxTextureChannel"); }

// The chunk holds eight floats and three int32, 32 + 12 = 44 bytes, in the order LoadFields reads
// them. The chunk is finished even after a failed write, so that starts and finishes stay paired,
// and the first error is returned.
IOResult KxTextureChannel::SaveFields(ISave* isave) const {
  isave->StartChunk(kKxTextureChannelChunk);
  IOResult result = isave->WriteBytes(m_vertex, sizeof(m_vertex), nullptr);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_coordinates);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_useTextureSurface);
  if (result == IOResultOk) result = KxWriteInt32(isave, m_channel);
  isave->FinishChunk();
  return result;
}

IOResult KxTextureChannel::LoadFields(ILoad* iload) {
  const IOResult entered = iload->EnterChunk();
  if (entered != IOResultOk) return entered;
  // The fields are read into locals and taken over only when everything has succeeded, so a
  // damaged chunk leaves the channel as it was.
  float vertex[4][2];
  int32_t coordinates = 0, use = 0, channel = 0;
  IOResult read =
      iload->ReadBytes(vertex, sizeof(vertex), nullptr) == IOResultOk ? IOResultOk : IOResultError;
  if (read == IOResultOk) read = KxReadInt32(iload, coordinates);
  if (read == IOResultOk) read = KxReadInt32(iload, use);
  if (read == IOResultOk) read = KxReadInt32(iload, channel);
  // The chunk is left even after a failed read, so the enter above is matched in every case. The
  // read error takes precedence over that of leaving.
  const IOResult left = iload->LeaveChunk();
  if (read != IOResultOk) return IOResultError;
  if (left != IOResultOk) return left;
  // A negative channel number names no kernel channel.
  if (channel < 0) return IOResultError;
  for (int i = 0; i < 4; ++i) {
    m_vertex[i][0] = vertex[i][0];
    m_vertex[i][1] = vertex[i][1];
  }
  // The flags are brought to 0 or 1 as the setters do, whatever nonzero value the file holds.
  m_coordinates = coordinates != 0 ? 1 : 0;
  m_useTextureSurface = use != 0 ? 1 : 0;
  m_channel = channel;
  return IOResultOk;
}

// The base's data comes before the channel's chunk, and Load has to follow the same order. The
// parameters and the map aren't written here, since they are references.
IOResult KxTextureChannel::Save(ISave* isave) {
  const IOResult result = KxNamedObject::Save(isave);
  return result != IOResultOk ? result : SaveFields(isave);
}

IOResult KxTextureChannel::Load(ILoad* iload) {
  const IOResult result = KxNamedObject::Load(iload);
  return result != IOResultOk ? result : LoadFields(iload);
}

IOResult KxTextureChannel::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = KxNamedObject::SaveState(isave, callBase);
  return result != IOResultOk ? result : SaveFields(isave);
}

// Undo snapshots use the same field chunk as files, so a field added to SaveFields and LoadFields
// is covered by both.
IOResult KxTextureChannel::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult result = KxNamedObject::LoadState(iload, callBase);
  return result != IOResultOk ? result : LoadFields(iload);
}
