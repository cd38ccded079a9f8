// ZqObject: the common base of every kernel object (curves, surfaces), with its kind code, deep copy,
// validity test and self-contained persistence; and the ZqI namespace's shared pieces: the error code
// every kernel operation returns and the factory that makes an empty object of a saved kind. Builders
// live in their own headers (ZqICurves.h, ZqISurfaces.h, ...). No OCCT here.
#pragma once

#include <cstdint>

#include "host/HostTypes.h"
#include "kernel/ZqExport.h"

class ISave;
class ILoad;
class ZqWriter;
class ZqReader;
class ZqObject;

// Kind codes of the kernel objects; curves are 100-199, surfaces 200-299.
namespace ZqKind {
constexpr int kCurve = 100;             // general curve
constexpr int kCVCurve = 101;           // NURBS curve with control vertices
constexpr int kCurveOnSurface = 105;    // curve given in a surface's parameter space
constexpr int kCVCurveOnSurface = 106;  // NURBS curve in a surface's parameter space
constexpr int kTrimmedCurve = 108;      // a curve cut by trim points
constexpr int kSurface = 200;           // general surface
constexpr int kCVSurface = 201;         // NURBS surface with control vertices
constexpr int kSheetSurface = 216;      // trimmed surface
constexpr int kTextureSurface = 219;    // 2-D map of the parameter square
}  // namespace ZqKind

namespace ZqI {

// Result of every kernel operation: eOk (0) is success. On failure a builder's output stays null.
enum errCode : int { eOk = 0, eBadInput, eNoResult, eOutOfRange, eNotSupported, eInternal };

// A new empty object of the given kind, ready to Load or to be filled; null for a kind that cannot be
// made. The caller owns the object.
KX_KERNEL_API ZqObject* Factory(int kind);

}  // namespace ZqI

// Every kernel object. The caller of a builder owns what it is handed and deletes it through this base.
// Save writes one chunk of its own (0x5A00: layout version, kind, the kind's body) inside the chunk the
// caller opened; Load reads that chunk back and leaves the object unchanged when the data is damaged.
class KX_KERNEL_API ZqObject {
 public:
  virtual ~ZqObject();

  // The kind code (ZqKind).
  virtual int Kind() const = 0;
  // A deep, independent copy of the same kind; null when the copy cannot be made.
  virtual ZqObject* Copy() const = 0;
  // True when the object holds well-formed geometry (an empty object from Factory answers false).
  virtual bool IsValid() const = 0;

  bool IsKind(int kind) const { return Kind() == kind; }
  bool IsCurve() const { return Kind() >= 100 && Kind() < 200; }
  bool IsSurface() const { return Kind() >= 200 && Kind() < 300; }

  // Writes the object as one chunk inside the caller's open chunk. IOResultError when the stream fails
  // or the object is empty.
  IOResult Save(ISave* isave) const;
  // Reads the next chunk of the current level, which must be a kernel record of a kind this object
  // accepts. IOResultError (object unchanged) for a missing, truncated or damaged record.
  IOResult Load(ILoad* iload);

 protected:
  ZqObject() = default;
  ZqObject(const ZqObject&) = default;
  ZqObject& operator=(const ZqObject&) = default;

  // The kind's body after the layout version and the kind code.
  virtual bool SaveBody(ZqWriter& out) const = 0;
  // Reads a body written by SaveBody for a record of the given kind and layout version; on failure the
  // object must stay as it was.
  virtual bool LoadBody(ZqReader& in, uint32_t version, int kind) = 0;
  // Whether a record of the kind can be loaded into this object (default: its own kind only).
  virtual bool AcceptsKind(int kind) const { return kind == Kind(); }

  // A nested object written as kind + body (no chunk of its own), for composite objects.
  static bool SaveNested(ZqWriter& out, const ZqObject& object);
  // Reads a nested object written by SaveNested into a new object of the saved kind, which must be
  // one of the allowed kinds (allowed(kind) true). Null on damaged data.
  static ZqObject* LoadNested(ZqReader& in, uint32_t version, bool (*allowed)(int kind));
};
