// The bitmap loader: decodes a module's stored bitmaps into caller-owned handles.
#include "host/Bitmap.h"

#include <cstring>
#include <new>
#include <utility>

namespace {

// Bounds of a stored bitmap we accept: far above any list image, far below an allocation risk.
constexpr int kMaxSide = 4096;

// Upper and lower case digits count alike ('b' and 'B' both give 11); -1 marks any other
// character, which Decode turns into a refusal.
int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Checks everything about the resource except the text of its rows, which Decode checks as it
// reads; both loaders start here, so Decode can rely on the sizes, depth and pointers.
const HostBitmapResource* FindBitmap(HostResourceFinder module, int id) {
  if (module == nullptr) return nullptr;
  const auto* stored = static_cast<const HostBitmapResource*>(module(HostResourceType::kBitmap, id));
  if (stored == nullptr || stored->palette == nullptr || stored->rows == nullptr) return nullptr;
  if (stored->bitsPerPixel != 1 && stored->bitsPerPixel != 4) return nullptr;
  if (stored->width <= 0 || stored->height <= 0 || stored->width > kMaxSide || stored->height > kMaxSide) {
    return nullptr;
  }
  return stored;
}

// Pixels x0 .. x0 + width - 1 of every row of stored; null when a row is short or a digit is not in
// the palette.
HBITMAP Decode(const HostBitmapResource& stored, int x0, int width) {
  // A depth of 4 gives 16 colours, and that many palette entries are copied, so the stored palette
  // must hold them all.
  const int colours = 1 << stored.bitsPerPixel;
  auto* bitmap =
      new (std::nothrow) HostBitmap(width, stored.height, stored.bitsPerPixel,
                                    std::vector<uint32_t>(stored.palette, stored.palette + colours));
  if (bitmap == nullptr) return nullptr;
  for (int y = 0; y < stored.height; ++y) {
    const char* row = stored.rows[y];
    // The length must match the stored width even when one tile is wanted: the callers keep x0 +
    // width within that width, so row[x0 + x] stays inside the text.
    if (row == nullptr || std::strlen(row) != static_cast<size_t>(stored.width)) {
      delete bitmap;
      return nullptr;
    }
    for (int x = 0; x < width; ++x) {
      const int index = HexDigit(row[x0 + x]);
      // With 1 bit per pixel only '0' and '1' pass; a '2' drops the half-filled bitmap.
      if (index < 0 || index >= colours) {
        delete bitmap;
        return nullptr;
      }
      bitmap->SetIndex(x, y, index);
    }
  }
  return bitmap;
}

}  // namespace

// Each pixel takes one byte whatever bitsPerPixel says, and starts as index 0.
HostBitmap::HostBitmap(int width, int height, int bitsPerPixel, std::vector<uint32_t> palette)
    : m_width(width),
      m_height(height),
      m_bitsPerPixel(bitsPerPixel),
      m_palette(std::move(palette)),
      m_pixels(static_cast<size_t>(width) * static_cast<size_t>(height), 0) {}

int HostBitmap::Index(int x, int y) const {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return 0;
  return m_pixels[static_cast<size_t>(y) * m_width + x];
}

void HostBitmap::SetIndex(int x, int y, int index) {
  if (x < 0 || y < 0 || x >= m_width || y >= m_height) return;
  m_pixels[static_cast<size_t>(y) * m_width + x] = static_cast<uint8_t>(index);
}

uint32_t HostBitmap::Color(int x, int y) const {
  // SetIndex does not compare an index with the palette, so the lookup is bounded here and answers
  // 0 past its end.
  const size_t index = static_cast<size_t>(Index(x, y));
  return index < m_palette.size() ? m_palette[index] : 0;
}

HBITMAP LoadBitmap(HostResourceFinder module, int id) {
  const HostBitmapResource* stored = FindBitmap(module, id);
  return stored != nullptr ? Decode(*stored, 0, stored->width) : nullptr;
}

HBITMAP LoadBitmapTile(HostResourceFinder module, int id, int tileWidth, int tile) {
  const HostBitmapResource* stored = FindBitmap(module, id);
  if (stored == nullptr || tileWidth <= 0 || tile < 0) return nullptr;
  // The tile's right edge must lie within the strip: at width 64 with tiles of 16, tile 3 ends at
  // 64 and loads, while tile 4 would end at 80 and gives null.
  if (static_cast<int64_t>(tile + 1) * tileWidth > stored->width) return nullptr;
  return Decode(*stored, tile * tileWidth, tileWidth);
}

void DeleteBitmap(HBITMAP bitmap) { delete bitmap; }
