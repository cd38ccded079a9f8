// The string table's texts, by id. Ids not listed do not exist.
#include "resources/KxStringTable.h"

namespace {

// Answers a lookup with a scan from the first entry on, so the entries need no order and their
// numbering may have gaps: 13 to 15 and 29 are absent and give null. The texts are wide string
// literals, so a returned pointer stays good for the whole run and is not the caller's to free.
struct StringResource {
  int id;
  const wchar_t* text;
};

constexpr StringResource kStrings[] = {
    {1, L"Parameter"},
    {2, L"X Offset"},
    {3, L"Y Offset"},
    {4, L"Z Offset"},
    {5, L"Normal Offset"},
    {6, L"Tangent Offset"},
    {7, L"U Parameter"},
    {8, L"V Parameter"},
    {9, L"U Tangent Offset"},
    {10, L"V Tangent Offset"},
    {11, L"Tension 1"},
    {12, L"Tension 2"},
    {16, L"Transform"},
    {17, L"Distance 1"},
    {18, L"Distance 2"},
    {19, L"Point"},
    {20, L"Weight"},
    {21, L"External Model"},
    {22, L"Amount"},
    {23, L"Axis"},
    {24, L"Radius"},
    {25, L"Angle"},
    {26, L"Offset"},
    {27, L"KxModel"},
    {28, L"KxObjects"},
    {30, L"Quorvane (Fendrell)"},
    {31, L"Width"},
    {32, L"Depth"},
    {33, L"Wiggle"},
    {34, L"U TIle"},
    {35, L"V Tile"},
    {36, L"U Offset"},
    {37, L"V Offset"},
    {38, L"Unknown"},
    {39, L"Obj"},
    {40, L"Position"},
    {41, L"Channel"},
    {42, L"Texture Channels"},
    {43, L"Texture Surface"},
    {44, L"Kx Master CV Control"},
    {45, L"Master CV Control"},
    {46, L"Timer"},
};

}  // namespace

const wchar_t* KxFindStringResource(int id) {
  for (const StringResource& s : kStrings) {
    // The first match wins: a second entry with an id already listed would be unreachable.
    if (s.id == id) return s.text;
  }
  return nullptr;
}
