// KxTextureChannelSet: the channel list, the per-channel operations by channel number, applying the
// channels to a kernel surface, the copy into another model, messages, the animation-tree entries, and
// the count chunk and snapshot.
#include "surfaces/KxTextureChannelSet.h"

#include <cwchar>
#include <new>

#include "core/KxClassIds.h"
#include "core/KxGetString.h"
#include "core/KxModel.h"
#include "core/KxValueIo.h"
#include "host/ClassRegistry.h"
#include "host/Streams.h"

namespace {

// Indexes handed to GetString: kSetName names a new set, while kChannelName and kUnknownName are
// the two texts SubAnimName can start from.
constexpr int kSetName = 42;
constexpr int kChannelName = 41;
constexpr int kUnknownName = 38;

// Uses the default constructor, so the object starts without a model or channels; Load then sizes
// the list and AssignReferenceSlot fills it.
ReferenceTarget* MakeLoadingSet() { return new KxTextureChannelSet(); }

// Registration is a side effect of constructing the one static instance below, so it happens
// during static initialisation and needs no explicit call.
struct SetClassRegistration {
  SetClassRegistration() {
    ClassRegistry::Register(KxClassIdOf(Kx::KxTextureChannelSetType), kKxSuperClassId, &MakeLoadingSet);
  }
};
const SetClassRegistration g_setClassRegistration;

// What a missing channel answers: the values of a new one.
constexpr float kVertexDefaults[4][2] = {{0.0f, 0.0f}, {1.0f, 0.0f}, {0.0f, 1.0f}, {1.0f, 1.0f}};

}  // namespace

KxTextureChannelSet::KxTextureChannelSet() = default;

KxTextureChannelSet::KxTextureChannelSet(KxModel* model)
    : KxNamedObject(model, Kx::KxTextureChannelSetType, WStr(GetString(kSetName)).data()) {
  SetAutoCreated(1);
}

KxTextureChannelSet::KxTextureChannelSet(const KxTextureChannelSet& other)
    : KxNamedObject(other), m_channels(other.m_channels) {}

KxTextureChannelSet::~KxTextureChannelSet() = default;

// Searches by channel number, not by list position: with channels 0 and 3 in the list, asking for
// 3 returns entry 1. Empty entries are skipped because a loaded list has its size before its
// references arrive, and a reference can also be cleared later.
KxTextureChannel* KxTextureChannelSet::FindChannel(int channel) const {
  for (int i = 0; i < m_channels.Count(); ++i) {
    KxTextureChannel* entry = m_channels[i];
    if (entry != nullptr && entry->GetChannel() == channel) return entry;
  }
  return nullptr;
}

KxTextureChannel* KxTextureChannelSet::AddChannel(int channel) {
  // A second channel of one number would never be found again; a negative one names no kernel channel.
  if (channel < 0 || FindChannel(channel) != nullptr || m_channels.Count() >= kKxMaxTextureChannels) {
    return nullptr;
  }
  // Taken before the list grows, so the undo state carries the old count.
  HoldForUndo(0, 0);
  // One past the last entry, which makes AssignReferenceSlot grow the list when the reference is
  // set: with two channels the slot is 2 and the count becomes 3.
  const int slot = m_channels.Count();
  auto* made = new KxTextureChannel(Model(), channel);
  ReplaceReferenceAndNotify(slot, made->ObjectId());
  InvalidateForEdit(Kx::EditDisplay);
  return made;
}

// Null also comes back when the list is full, so callers have to test the result.
KxTextureChannel* KxTextureChannelSet::FindOrAddChannel(int channel) {
  KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found : AddChannel(channel);
}

Kx::Status KxTextureChannelSet::SetTextureChannel(KxTextureChannel* channel) {
  if (channel == nullptr) return Kx::Failure;
  for (int i = 0; i < m_channels.Count(); ++i) {
    KxTextureChannel* old = m_channels[i];
    if (old == nullptr || old->GetChannel() != channel->GetChannel()) continue;
    // Leaves before the deletion below, which would otherwise delete the very channel that is to
    // stay.
    if (old == channel) return Kx::Success;
    HoldForUndo(0, 0);
    // The new channel takes the slot before the old one is deleted, so the set no longer refers to
    // the old channel when the model removes it.
    ReplaceReferenceAndNotify(i, channel->ObjectId());
    if (KxModel* model = Model()) model->DeleteObject(0, old->ObjectId(), nullptr, 1);
    InvalidateForEdit(Kx::EditDisplay);
    return Kx::Success;
  }
  return Kx::Failure;
}

int KxTextureChannelSet::TextureCoordinates(int channel) const {
  const KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->TextureCoordinates() : 0;
}

void KxTextureChannelSet::SetTextureCoordinates(int on, int channel) {
  // A missing channel already reads as off, so there is nothing to store when switching off.
  KxTextureChannel* found = on != 0 ? FindOrAddChannel(channel) : FindChannel(channel);
  if (found != nullptr) found->SetTextureCoordinates(on);
}

Kx::Status KxTextureChannelSet::SetTextureVertex(int i, float u, float v, int channel) {
  // Checked before the channel lookup, so a bad vertex index doesn't add a channel as a side
  // effect.
  if (i < 0 || i > 3) return Kx::Failure;
  KxTextureChannel* found = FindOrAddChannel(channel);
  return found != nullptr ? found->SetTextureVertex(i, u, v) : Kx::Failure;
}

// A missing channel still succeeds with the default corner, for example (0, 1) for vertex 2; a
// negative channel number fails and leaves u and v untouched.
Kx::Status KxTextureChannelSet::GetTextureVertex(int i, float& u, float& v, int channel) const {
  if (i < 0 || i > 3 || channel < 0) return Kx::Failure;
  if (const KxTextureChannel* found = FindChannel(channel)) return found->GetTextureVertex(i, u, v);
  u = kVertexDefaults[i][0];
  v = kVertexDefaults[i][1];
  return Kx::Success;
}

void KxTextureChannelSet::SetTextureParameter(int t, KxTextureChannel::Parameter which, float value,
                                              int channel) {
  if (KxTextureChannel* found = FindOrAddChannel(channel)) found->SetTextureParameter(t, which, value);
}

float KxTextureChannelSet::TextureParameter(int t, KxTextureChannel::Parameter which, int channel) const {
  KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->TextureParameter(t, which) : KxTextureChannel::DefaultParameter(which);
}

ReferenceTarget* KxTextureChannelSet::ParameterId(KxTextureChannel::Parameter which, int channel) const {
  const KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->ParameterId(which) : nullptr;
}

int KxTextureChannelSet::UseTextureSurface(int channel) const {
  const KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->UseTextureSurface() : 0;
}

// Unlike SetTextureCoordinates, this makes a missing channel even when use is 0.
void KxTextureChannelSet::SetUseTextureSurface(int use, int channel) {
  if (KxTextureChannel* found = FindOrAddChannel(channel)) found->SetUseTextureSurface(use);
}

KxNamedObject* KxTextureChannelSet::TextureSurface(int channel) const {
  const KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->TextureSurface() : nullptr;
}

Kx::TextureSurfaceType KxTextureChannelSet::TextureSurfaceType(int channel) const {
  const KxTextureChannel* found = FindChannel(channel);
  return found != nullptr ? found->TextureSurfaceType() : Kx::TextureSurfaceNone;
}

KxNamedObject* KxTextureChannelSet::CreateTextureSurface(int channel, ZqSurface* surface) {
  KxTextureChannel* found = FindOrAddChannel(channel);
  return found != nullptr ? found->CreateTextureSurface(surface) : nullptr;
}

// The channel is found or made before source is looked at, so a null result can still leave a new
// channel in the set.
KxNamedObject* KxTextureChannelSet::CreateDependentTextureSurface(int channel, KxSurface* source) {
  KxTextureChannel* found = FindOrAddChannel(channel);
  return found != nullptr ? found->CreateDependentTextureSurface(source) : nullptr;
}

Kx::Status KxTextureChannelSet::ConvertToUserDefinedTextureSurface(int t, int channel, KxSurface* surface) {
  KxTextureChannel* found = FindOrAddChannel(channel);
  return found != nullptr ? found->ConvertToUserDefinedTextureSurface(t, surface) : Kx::Failure;
}

// The set has no time-varying data of its own, so its validity is infinite and the time dependence
// goes into valid. Channels only narrow valid, so the caller must initialise it. Channels with
// coordinates off are visited too, because they have to write that off state to the kernel
// surface.
void KxTextureChannelSet::ApplyToSurface(int t, KxSurface* surface, Interval& valid) {
  SetValidity(InfiniteTimeInterval);
  for (int i = 0; i < m_channels.Count(); ++i) {
    if (KxTextureChannel* channel = m_channels[i]) channel->ApplyToSurface(t, surface, valid);
  }
}

// Starts infinite, which is also the answer for an empty set. Two active channels valid over 0 to
// 100 and 50 to 200 give 50 to 100; a channel that is off can't shorten the result.
Interval KxTextureChannelSet::ValidityInterval(int t) {
  Interval valid = InfiniteTimeInterval;
  for (int i = 0; i < m_channels.Count(); ++i) {
    KxTextureChannel* channel = m_channels[i];
    if (channel != nullptr && channel->TextureCoordinates() != 0) valid &= channel->ValidityInterval(t);
  }
  return valid;
}

KxTextureChannelSet* KxTextureChannelSet::CopyToModel(KxModel* model) const {
  auto* copy = new KxTextureChannelSet(model);
  if (copy == nullptr) return nullptr;
  // Sized up front so each copy lands at its original index; an empty entry, or one whose copy
  // fails, leaves its slot empty instead of shifting the later ones.
  copy->m_channels.SetCount(m_channels.Count());
  for (int i = 0; i < m_channels.Count(); ++i) {
    if (m_channels[i] == nullptr) continue;
    KxTextureChannel* channel = m_channels[i]->CopyToModel(model);
    if (channel != nullptr) copy->ReplaceReferenceAndNotify(i, channel->ObjectId());
  }
  return copy;
}

// The caller's flag is dropped and 0 passed on, so a set that is already invalid still forwards
// later changes.
void KxTextureChannelSet::Invalidate(int) { KxNamedObject::Invalidate(0); }

void KxTextureChannelSet::InvalidateDisplay() {
  KxNamedObject::InvalidateDisplay();
  NotifyDependents(InfiniteTimeInterval, 1, HostChangeMessage);
}

// A display change arriving from a channel is treated as the set's own, which carries it on to the
// surface.
void KxTextureChannelSet::DisplayChanged() { InvalidateDisplay(); }

void KxTextureChannelSet::CollectTextureUsers(KxObjectIdSet& set) { NotifyCollectTextureUsers(set); }

KxRuntimeTypeable* KxTextureChannelSet::Copy() const { return new KxTextureChannelSet(*this); }

// An index outside the list gives null here, whereas GetChannelByIndex leaves it to the table's
// range check.
ReferenceTarget* KxTextureChannelSet::ReferenceSlotTarget(int i) {
  if (i < 0 || i >= m_channels.Count()) return nullptr;
  return m_channels[i] != nullptr ? m_channels[i]->ObjectId() : nullptr;
}

void KxTextureChannelSet::AssignReferenceSlot(int i, ReferenceTarget* target) {
  if (i < 0 || i >= kKxMaxTextureChannels) return;
  if (i >= m_channels.Count()) {
    // Clearing an entry that doesn't exist must not lengthen the list.
    if (target == nullptr) return;
    m_channels.SetCount(i + 1);
    // Guards the write below in case the table could not grow.
    if (i >= m_channels.Count()) return;
  }
  // A target of another class is stored as null. Clearing a slot empties it without shortening the
  // list, so the other reference indexes stay stable.
  m_channels[i] = dynamic_cast<KxTextureChannel*>(target);
}

WStr KxTextureChannelSet::SubAnimName(int i) {
  KxTextureChannel* channel = i >= 0 && i < m_channels.Count() ? m_channels[i] : nullptr;
  if (channel == nullptr || !channel->ShowAsSubAnim()) return WStr(GetString(kUnknownName));
  WStr name(GetString(kChannelName));
  wchar_t number[24];
  // Channel 0 is shown as 1. The buffer has ample room for a space, any 32-bit number and the
  // terminator.
  std::swprintf(number, 24, L" %d", channel->GetChannel() + 1);
  name += WStr(number);
  return name;
}

BOOL KxTextureChannelSet::ShowAsSubAnim() {
  for (int i = 0; i < m_channels.Count(); ++i) {
    if (m_channels[i] != nullptr && m_channels[i]->ShowAsSubAnim()) return TRUE;
  }
  return FALSE;
}

HostClassId KxTextureChannelSet::ClassID() { return KxClassIdOf(Kx::KxTextureChannelSetType); }
uint32_t KxTextureChannelSet::SuperClassID() { return kKxSuperClassId; }
WStr KxTextureChannelSet::ClassName() { return WStr(L"KxTextureChannelSet"); }

// Only the count is written, since the channels themselves are saved as references.
IOResult KxTextureChannelSet::SaveCount(ISave* isave) const {
  return KxWriteInt32Chunk(isave, kKxTextureChannelSetChunk, m_channels.Count());
}

IOResult KxTextureChannelSet::LoadCount(ILoad* iload) {
  const IOResult entered = iload->EnterChunk();
  if (entered != IOResultOk) return entered;
  int32_t count = 0;
  const IOResult read = KxReadInt32(iload, count);
  // The chunk is left even after a failed read, to keep the stream's chunk nesting balanced; the
  // read result is judged afterwards.
  const IOResult left = iload->LeaveChunk();
  // Tested before the list is resized, so a damaged count can't request a huge table: 65536 is
  // accepted, 65537 is not.
  if (read != IOResultOk || count < 0 || count > kKxMaxTextureChannels) return IOResultError;
  if (left != IOResultOk) return left;
  if (m_channels.SetCount(count) != count) return IOResultError;
  return IOResultOk;
}

IOResult KxTextureChannelSet::Save(ISave* isave) {
  const IOResult result = KxNamedObject::Save(isave);
  return result != IOResultOk ? result : SaveCount(isave);
}

IOResult KxTextureChannelSet::Load(ILoad* iload) {
  const IOResult result = KxNamedObject::Load(iload);
  if (result != IOResultOk) return result;
  // Drops any earlier entries, so none of them can pass for a loaded channel before its reference
  // arrives.
  m_channels.SetCount(0);
  return LoadCount(iload);
}

IOResult KxTextureChannelSet::SaveState(ISave* isave, BOOL callBase) {
  const IOResult result = KxNamedObject::SaveState(isave, callBase);
  return result != IOResultOk ? result : SaveCount(isave);
}

// The list is not emptied first, unlike in Load: entries below the restored count keep their
// pointers. Undoing an AddChannel that took the list from 2 to 3 cuts off only the last entry.
IOResult KxTextureChannelSet::LoadState(ILoad* iload, BOOL callBase) {
  const IOResult result = KxNamedObject::LoadState(iload, callBase);
  return result != IOResultOk ? result : LoadCount(iload);
}
