// KxNamedObject's saved data: chunk 4000 with the name (UTF-16 chunk 5010 or narrow chunk 5000, by
// the file version written for) and the owner set, the older chunk 1010/1011 it still reads, and the
// named level's state snapshot. Name chunks come from files, so every count is checked against the
// bytes the chunk really holds before anything is allocated.
#include <algorithm>
#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "core/KxCommonChunks.h"
#include "core/KxIdChunks.h"
#include "core/KxModel.h"
#include "core/KxNamedObject.h"
#include "core/KxValueIo.h"
#include "host/Streams.h"

namespace {

using Bytes = std::vector<unsigned char>;

// The bytes of a saved UTF-16 name: at most kKxSavedNameLimit code units and the terminating zero.
constexpr size_t kSavedUtf16Bytes = 2 * (kKxSavedNameLimit + 1);

// UTF-16LE bytes of the name, cut to at most kKxSavedNameLimit code units without splitting a
// surrogate pair, followed by the terminating zero, into out; the number of bytes.
size_t Utf16LeBytes(const WStr& name, unsigned char (&out)[kSavedUtf16Bytes]) {
  char16_t units[kKxSavedNameLimit];
  const size_t count = name.ToUtf16(units, kKxSavedNameLimit);
  size_t n = 0;
  for (size_t i = 0; i < count; ++i) {
    out[n++] = static_cast<unsigned char>(units[i] & 0xFF);
    out[n++] = static_cast<unsigned char>(units[i] >> 8);
  }
  out[n++] = 0;
  out[n++] = 0;
  return n;
}

// The name's wide characters as they are in memory, at most limit - 1 of them, and a terminating
// zero (for undo snapshots only).
Bytes RawWideBytes(const WStr& name, size_t limit) {
  const std::wstring& text = name.str();
  const size_t n = std::min(text.size() + 1, limit);
  const auto* first = reinterpret_cast<const unsigned char*>(text.c_str());
  return Bytes(first, first + n * sizeof(wchar_t));
}

// The name RawWideBytes wrote: every character before the terminating zero. False when the bytes do
// not end in one.
bool NameFromRawWide(const Bytes& bytes, WStr& name) {
  const size_t n = bytes.size() / sizeof(wchar_t);
  if (n == 0 || bytes.size() % sizeof(wchar_t) != 0) return false;
  std::wstring text(n, L'\0');
  std::memcpy(&text[0], bytes.data(), n * sizeof(wchar_t));
  if (text.back() != L'\0') return false;
  text.pop_back();
  name = WStr(std::move(text));
  return true;
}

// The name in a narrow code page followed by the terminating zero: each character the page cannot
// give becomes '?', and the text stops before the character that would pass limit bytes.
Bytes NarrowNameBytes(const WStr& name, unsigned codePage, size_t limit) {
  Bytes bytes;
  std::string piece;
  for (const wchar_t c : name.str()) {
    if (!WStr(std::wstring(1, c)).ToNarrow(codePage, piece) || piece.empty()) piece = "?";
    if (bytes.size() + piece.size() > limit) break;
    bytes.insert(bytes.end(), piece.begin(), piece.end());
  }
  bytes.push_back(0);
  return bytes;
}

IOResult WriteNameChunk(ISave* isave, unsigned short id, int32_t modelRef, const unsigned char* bytes,
                        size_t count) {
  isave->StartChunk(id);
  const int32_t head[2] = {modelRef, static_cast<int32_t>(count)};
  IOResult r = KxWriteInt32s(isave, head, 2);
  unsigned long written = 0;
  if (r == IOResultOk) r = isave->WriteBytes(bytes, static_cast<unsigned long>(count), &written);
  isave->FinishChunk();
  return r;
}

// An int32 byte count, checked: IOResultError when it is negative, odd though even was asked, or more
// than the stream has left.
IOResult ReadByteCount(ILoad* iload, bool even, int32_t& count) {
  IOResult r = KxReadInt32(iload, count);
  if (r != IOResultOk) return r;
  if (count < 0 || (even && count % 2 != 0) || static_cast<uint64_t>(count) > iload->BytesLeftInChunk())
    return IOResultError;
  return IOResultOk;
}

// count bytes into out.
IOResult ReadAll(ILoad* iload, unsigned char* out, int32_t count) {
  if (count == 0) return IOResultOk;
  unsigned long read = 0;
  const IOResult r = iload->ReadBytes(out, static_cast<unsigned long>(count), &read);
  if (r != IOResultOk) return r;
  return read == static_cast<unsigned long>(count) ? IOResultOk : IOResultError;
}

// The name of count UTF-16LE bytes (an even count, checked against the chunk), up to the first zero
// or the end. The bytes are read straight into the code units: every name this library saves fits
// the buffer on the stack, a longer one (another writer's) is read whole all the same.
IOResult ReadUtf16LeName(ILoad* iload, int32_t count, WStr& name) {
  constexpr size_t kLocal = kSavedUtf16Bytes / 2;
  char16_t local[kLocal];
  std::u16string heap;
  char16_t* units = local;
  const size_t n = static_cast<size_t>(count) / 2;
  if (n > kLocal) {
    heap.resize(n);
    units = &heap[0];
  }
  const IOResult r = ReadAll(iload, reinterpret_cast<unsigned char*>(units), count);
  if (r != IOResultOk) return r;
#if !(defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__)
  for (size_t i = 0; i < n; ++i) {
    const auto* b = reinterpret_cast<const unsigned char*>(units + i);
    units[i] = static_cast<char16_t>(b[0] | (static_cast<unsigned>(b[1]) << 8));
  }
#endif
  name = WStr::FromUtf16(units, n);
  return IOResultOk;
}

// An int32 byte count and that many bytes. IOResultError, out untouched, when the count is negative,
// odd though even was asked, or more than the stream has left.
IOResult ReadCountedBytes(ILoad* iload, bool even, Bytes& out) {
  int32_t count = 0;
  IOResult r = ReadByteCount(iload, even, count);
  if (r != IOResultOk) return r;
  Bytes bytes(static_cast<size_t>(count));
  r = ReadAll(iload, bytes.data(), count);
  if (r != IOResultOk) return r;
  out.swap(bytes);
  return IOResultOk;
}

}  // namespace

IOResult KxNamedObject::Save(ISave* isave) {
  IOResult r = KxReferencedObject::Save(isave);
  if (r != IOResultOk) return r;
  isave->StartChunk(kKxNamedChunk);
  const int32_t modelRef = isave->ReferenceIdOf(Model());
  const unsigned long version = isave->TargetFileVersion();
  if (version == 0 || version >= kKxWideNameFileVersion) {
    unsigned char bytes[kSavedUtf16Bytes];
    const size_t count = Utf16LeBytes(m_name, bytes);
    r = WriteNameChunk(isave, kKxWideNameChunk, modelRef, bytes, count);
  } else {
    const Bytes bytes = NarrowNameBytes(m_name, isave->NarrowCodePage(), kKxSavedNameLimit);
    r = WriteNameChunk(isave, kKxNarrowNameChunk, modelRef, bytes.data(), bytes.size());
  }
  if (r == IOResultOk) r = m_owners.Save(isave);
  isave->FinishChunk();
  return r;
}

IOResult KxNamedObject::Load(ILoad* iload) {
  if (iload == nullptr) return IOResultError;
  const unsigned short upcoming = iload->UpcomingChunkId();
  const bool older = upcoming == kKxOlderNamedChunk || upcoming == kKxOlderNamedChunkAlt;
  const IOResult r = older ? LoadOlderLayout(iload) : LoadCurrentLayout(iload);
  m_validity = EmptyTimeInterval;
  return r;
}

IOResult KxNamedObject::LoadCurrentLayout(ILoad* iload) {
  IOResult r = KxReferencedObject::Load(iload);
  if (r != IOResultOk) return r;
  r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  if (iload->EnteredChunkId() == kKxNamedChunk) r = LoadNamedChunkBody(iload);
  const IOResult left = iload->LeaveChunk();
  return r != IOResultOk ? r : left;
}

IOResult KxNamedObject::LoadNamedChunkBody(ILoad* iload) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  r = LoadNameSubChunk(iload, iload->EnteredChunkId());
  const IOResult left = iload->LeaveChunk();
  if (r == IOResultOk) r = left;
  if (r != IOResultOk) return r;
  return m_owners.Load(iload);
}

IOResult KxNamedObject::LoadNameSubChunk(ILoad* iload, unsigned short id) {
  if (id != kKxNarrowNameChunk && id != kKxWideNameChunk) return IOResultOk;
  const bool wide = id == kKxWideNameChunk;
  int32_t modelRef = -1;
  IOResult r = KxReadInt32(iload, modelRef);
  if (r != IOResultOk) return r;
  // The same model as chunk 2000 names.
  if (!RequestModelFixup(iload, modelRef)) return IOResultError;
  int32_t count = 0;
  r = ReadByteCount(iload, wide, count);
  if (r != IOResultOk) return r;
  if (wide) return ReadUtf16LeName(iload, count, m_name);
  // Every narrow name this library saves fits the buffer on the stack; a longer one is read whole all
  // the same.
  unsigned char local[kKxSavedNameLimit + 1];
  Bytes heap;
  unsigned char* bytes = local;
  if (static_cast<size_t>(count) > sizeof local) {
    heap.resize(static_cast<size_t>(count));
    bytes = heap.data();
  }
  r = ReadAll(iload, bytes, count);
  if (r != IOResultOk) return r;
  m_name = WStr::FromNarrow(iload->NarrowCodePage(), reinterpret_cast<const char*>(bytes),
                            static_cast<size_t>(count));
  return IOResultOk;
}

IOResult KxNamedObject::LoadOlderLayout(ILoad* iload) {
  IOResult r = iload->EnterChunk();
  if (r != IOResultOk) return r;
  r = iload->EnterChunk();
  if (r == IOResultOk) {
    r = LoadOlderSubChunk(iload);
    const IOResult left = iload->LeaveChunk();
    if (r == IOResultOk) r = left;
  }
  if (r == IOResultOk) r = m_owners.Load(iload);
  const IOResult left = iload->LeaveChunk();
  return r != IOResultOk ? r : left;
}

IOResult KxNamedObject::LoadOlderSubChunk(ILoad* iload) {
  constexpr uint64_t kBytes = 4 * 4 + kKxOlderNameBytes;
  if (iload->BytesLeftInChunk() < kBytes) return IOResultError;
  int32_t autoCreated = 0, renderable = 0, visible = 0, modelRef = -1;
  IOResult r = KxReadInt32(iload, autoCreated);
  if (r == IOResultOk) r = KxReadInt32(iload, renderable);
  if (r == IOResultOk) r = KxReadInt32(iload, visible);
  if (r == IOResultOk) r = KxReadInt32(iload, modelRef);
  char name[kKxOlderNameBytes] = {};
  unsigned long read = 0;
  if (r == IOResultOk) r = iload->ReadBytes(name, sizeof name, &read);
  if (r != IOResultOk) return r;
  if (!RequestModelFixup(iload, modelRef)) return IOResultError;
  // At most the field's bytes: a field without a zero ends at its last byte.
  m_name = WStr::FromNarrow(iload->NarrowCodePage(), name, sizeof name);
  SetLoadedFlags(autoCreated, renderable, visible);
  return IOResultOk;
}

IOResult KxNamedObject::SaveState(ISave* isave, BOOL callBase) {
  if (isave == nullptr) return IOResultError;
  if (callBase) {
    const IOResult r = KxReferencedObject::SaveState(isave, callBase);
    if (r != IOResultOk) return r;
  }
  IOResult r = SaveModelPointer(isave, Model());
  // The whole name as it is, code unit for code unit: an undo must neither shorten it nor mend what
  // no file form could hold (a lone surrogate). Snapshots never leave the process, so the raw wide
  // characters serve. Only the int32 count bounds it.
  const Bytes bytes = RawWideBytes(m_name, INT32_MAX / sizeof(wchar_t));
  if (r == IOResultOk) r = KxWriteInt32(isave, static_cast<int32_t>(bytes.size()));
  unsigned long written = 0;
  if (r == IOResultOk)
    r = isave->WriteBytes(bytes.data(), static_cast<unsigned long>(bytes.size()), &written);
  if (r == IOResultOk) r = m_owners.Save(isave);
  return r;
}

IOResult KxNamedObject::LoadState(ILoad* iload, BOOL callBase) {
  if (iload == nullptr) return IOResultError;
  if (callBase) {
    const IOResult r = KxReferencedObject::LoadState(iload, callBase);
    if (r != IOResultOk) return r;
  }
  KxModel* model = nullptr;
  IOResult r = LoadModelPointer(iload, model);
  Bytes bytes;
  if (r == IOResultOk) r = ReadCountedBytes(iload, false, bytes);
  if (r != IOResultOk) return r;
  WStr name;
  if (!NameFromRawWide(bytes, name)) return IOResultError;
  SetModel(model);
  r = m_owners.Load(iload);
  m_name = name;
  return r;
}
