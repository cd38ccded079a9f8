// Bitmaps from a module's compiled-in resources: the resource types, the lookup a module hands out in
// place of a module handle, the stored form of a palette-indexed bitmap, and the loader that turns one
// into a bitmap handle. Handles belong to the caller, who frees each with DeleteBitmap; nothing here
// keeps a reference to a bitmap it handed out.
#pragma once

#include <cstdint>
#include <vector>

#include "host/HostExport.h"

// Resource kinds; ids of different kinds may coincide (a bitmap and an icon may share an id).
enum class HostResourceType : int32_t { kBitmap = 2, kIcon = 3, kDialog = 5, kString = 6 };

// A module's resource lookup: the stored resource of type and id, or null when the module has none.
// For kBitmap it points at a HostBitmapResource.
using HostResourceFinder = const void* (*)(HostResourceType type, int id);

// A bitmap as a module stores it: height rows of width hex digits, each digit a palette index.
struct KX_HOST_API HostBitmapResource {
  int32_t width;
  int32_t height;
  // 1 or 4; the palette has 2 or 16 entries (0xRRGGBB).
  int32_t bitsPerPixel;
  const uint32_t* palette;
  const char* const* rows;
};

// A loaded bitmap: palette indices row by row from the top, and the palette.
class KX_HOST_API HostBitmap {
 public:
  HostBitmap(int width, int height, int bitsPerPixel, std::vector<uint32_t> palette);

  int Width() const { return m_width; }
  int Height() const { return m_height; }
  int BitsPerPixel() const { return m_bitsPerPixel; }
  // Palette index of pixel (x, y), y from the top; 0 outside the bitmap.
  int Index(int x, int y) const;
  void SetIndex(int x, int y, int index);
  // Colour 0xRRGGBB of pixel (x, y); 0 outside the bitmap.
  uint32_t Color(int x, int y) const;

 private:
  int m_width;
  int m_height;
  int m_bitsPerPixel;
  std::vector<uint32_t> m_palette;
  std::vector<uint8_t> m_pixels;
};

using HBITMAP = HostBitmap*;

// A new bitmap from bitmap resource id of module; the caller owns it and frees it with DeleteBitmap.
// Null when module is null, has no such bitmap, or its stored form is malformed.
KX_HOST_API HBITMAP LoadBitmap(HostResourceFinder module, int id);
// As LoadBitmap, for tile tile (from 0) of a strip of tiles tileWidth pixels wide laid side by side.
// Null as LoadBitmap, and for a tile outside the strip.
KX_HOST_API HBITMAP LoadBitmapTile(HostResourceFinder module, int id, int tileWidth, int tile);
// Frees a bitmap handed out by the loader; null is ignored.
KX_HOST_API void DeleteBitmap(HBITMAP bitmap);
