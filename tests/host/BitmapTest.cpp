// The bitmap loader: what it decodes from a module's stored bitmaps, the tiles it cuts from a strip,
// and the stored forms it refuses. Every handle is freed by the test, as a caller must.
#include <gtest/gtest.h>

#include <memory>

#include "host/Bitmap.h"

namespace {

// Lets a unique_ptr free the handle through DeleteBitmap, also when a failed ASSERT leaves the
// test early.
struct BitmapDeleter {
  void operator()(HostBitmap* b) const { DeleteBitmap(b); }
};
using Owned = std::unique_ptr<HostBitmap, BitmapDeleter>;

// A digit in a row is an index into this table: 3 gives 0x808000 and a gives entry 10, 0x00FF00.
const uint32_t kPalette16[16] = {0x000000, 0x800000, 0x008000, 0x808000, 0x000080, 0x800080,
                                 0x008080, 0xC0C0C0, 0x808080, 0xFF0000, 0x00FF00, 0xFFFF00,
                                 0x0000FF, 0xFF00FF, 0x00FFFF, 0xFFFFFF};
const uint32_t kPalette2[2] = {0x000000, 0xFFFFFF};

// Two 3 x 2 tiles side by side.
const char* const kStripRows[] = {"012abc", "345DEF"};
// The second row has three digits where the width of 4 needs four.
const char* const kShortRows[] = {"0123", "012"};
// The digit 2 has no entry in a palette of two colours, which one bit per pixel allows.
const char* const kBadDigitRows[] = {"0120", "0110"};
const char* const kMaskRows[] = {"0110", "1001"};

const HostBitmapResource kStrip = {6, 2, 4, kPalette16, kStripRows};
const HostBitmapResource kShort = {4, 2, 4, kPalette16, kShortRows};
const HostBitmapResource kBadDigit = {4, 2, 1, kPalette2, kBadDigitRows};
const HostBitmapResource kMask = {4, 2, 1, kPalette2, kMaskRows};
// The stated size is 2 to the power 40 pixels, too many for a 32-bit product, while the row table
// holds only two short rows.
const HostBitmapResource kHuge = {1 << 20, 1 << 20, 4, kPalette16, kStripRows};
const HostBitmapResource kNoRows = {6, 2, 4, kPalette16, nullptr};

// Stands in for a module's resource lookup. An unknown id gives null, and id 1 asked for under
// another type gives a plain string, so a loader that passes the wrong type does not get a bitmap
// record.
const void* TestModule(HostResourceType type, int id) {
  if (type != HostResourceType::kBitmap) return id == 1 ? "not a bitmap" : nullptr;
  switch (id) {
    case 1:
      return &kStrip;
    case 2:
      return &kShort;
    case 3:
      return &kBadDigit;
    case 4:
      return &kMask;
    case 5:
      return &kHuge;
    case 6:
      return &kNoRows;
    default:
      return nullptr;
  }
}

TEST(BitmapTest, ALoadedBitmapHasTheStoredPixelsAndPalette) {
  Owned strip(LoadBitmap(TestModule, 1));
  ASSERT_NE(strip, nullptr);
  EXPECT_EQ(strip->Width(), 6);
  EXPECT_EQ(strip->Height(), 2);
  EXPECT_EQ(strip->BitsPerPixel(), 4);
  // The column comes first and the row second: column 3 of row 0 in 012abc is a, which is 10.
  EXPECT_EQ(strip->Index(3, 0), 0xA);
  EXPECT_EQ(strip->Index(5, 1), 0xF);
  EXPECT_EQ(strip->Color(0, 1), 0x808000u);
  EXPECT_EQ(strip->Index(6, 0), 0) << "outside reads 0";
  Owned mask(LoadBitmap(TestModule, 4));
  ASSERT_NE(mask, nullptr);
  EXPECT_EQ(mask->Color(1, 0), 0xFFFFFFu);
  EXPECT_EQ(mask->Color(1, 1), 0x000000u);
  // Every load is a new handle.
  Owned again(LoadBitmap(TestModule, 1));
  EXPECT_NE(again.get(), strip.get());
}

TEST(BitmapTest, ATileIsCutFromItsStrip) {
  // The last two arguments are the tile width and the tile's number from 0, so tile 1 starts at
  // strip column 3 and its pixel (2, 1) is the strip's (5, 1), F.
  Owned second(LoadBitmapTile(TestModule, 1, 3, 1));
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->Width(), 3);
  EXPECT_EQ(second->Height(), 2);
  EXPECT_EQ(second->Index(0, 0), 0xA);
  EXPECT_EQ(second->Index(2, 1), 0xF);
  Owned first(LoadBitmapTile(TestModule, 1, 3, 0));
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Index(2, 1), 5);
}

TEST(BitmapTest, MissingAndMalformedBitmapsGiveNull) {
  struct Case {
    const char* what;
    HostResourceFinder module;
    int id, tileWidth, tile;
  };
  const Case cases[] = {
      {"no module", nullptr, 1, 0, -1},
      {"no such id", TestModule, 9, 0, -1},
      {"a short row", TestModule, 2, 0, -1},
      {"a digit beyond the palette", TestModule, 3, 0, -1},
      {"a huge bitmap", TestModule, 5, 0, -1},
      {"no rows", TestModule, 6, 0, -1},
      {"a tile past the strip", TestModule, 1, 3, 2},
      {"a negative tile", TestModule, 1, 3, -1},
      {"a zero tile width", TestModule, 1, 0, 0},
  };
  for (const Case& c : cases) {
    // Only a width of 0 together with a negative tile means the whole bitmap. The negative tile
    // has width 3 and the zero width has tile 0, so both still reach the tile loader. With width 3
    // the strip of 6 holds tiles 0 and 1, and tile 2 would start past its end.
    Owned loaded(c.tile < 0 && c.tileWidth == 0 ? LoadBitmap(c.module, c.id)
                                                : LoadBitmapTile(c.module, c.id, c.tileWidth, c.tile));
    EXPECT_EQ(loaded, nullptr) << c.what;
  }
  // Freeing null must be harmless; the call passes by not crashing.
  DeleteBitmap(nullptr);
}

}  // namespace
