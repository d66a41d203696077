/*
 * Folds UTF-8 text into a form without letter case, for comparisons such as path lookup. FoldCase
 * decodes each character, maps its code point through the sorted FoldRanges table with
 * FoldCodePoint, and encodes the result back to UTF-8. EqualWithoutCase compares two folded
 * strings.
 */
#include "platform/nstring/nCaseFold.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <iterator>
#include <string>

namespace
{

// Upper-case letters from first to last fold by adding delta; in an alternating range only every
// second code point from first is upper case (the one after it is its lower case).
struct FoldRange
{
    uint32_t first;
    uint32_t last;
    int32_t delta;
    bool alternating;
};

// Sorted by first; the simple case foldings of the scripts that file names use.
constexpr FoldRange FoldRanges[] = {
    {0x41, 0x5A, 32, false},       {0xB5, 0xB5, 775, false},      {0xC0, 0xD6, 32, false},
    {0xD8, 0xDE, 32, false},       {0x100, 0x12F, 1, true},       {0x132, 0x137, 1, true},
    {0x139, 0x148, 1, true},       {0x14A, 0x177, 1, true},       {0x178, 0x178, -121, false},
    {0x179, 0x17E, 1, true},       {0x17F, 0x17F, -268, false},   {0x1CD, 0x1DC, 1, true},
    {0x1DE, 0x1EF, 1, true},       {0x1F8, 0x21F, 1, true},       {0x222, 0x233, 1, true},
    {0x386, 0x386, 38, false},     {0x388, 0x38A, 37, false},     {0x38C, 0x38C, 64, false},
    {0x38E, 0x38F, 63, false},     {0x391, 0x3A1, 32, false},     {0x3A3, 0x3AB, 32, false},
    {0x3C2, 0x3C2, 1, false},      {0x3D8, 0x3EF, 1, true},       {0x400, 0x40F, 80, false},
    {0x410, 0x42F, 32, false},     {0x460, 0x481, 1, true},       {0x48A, 0x4BF, 1, true},
    {0x4C0, 0x4C0, 15, false},     {0x4C1, 0x4CE, 1, true},       {0x4D0, 0x52F, 1, true},
    {0x531, 0x556, 48, false},     {0x10A0, 0x10C5, 7264, false}, {0x1E00, 0x1E95, 1, true},
    {0x1E9E, 0x1E9E, -7615, false}, {0x1EA0, 0x1EFF, 1, true},     {0x212A, 0x212A, -8383, false},
    {0x212B, 0x212B, -8262, false}, {0x2160, 0x216F, 16, false},   {0x24B6, 0x24CF, 26, false},
    {0xFF21, 0xFF3A, 32, false},
};

uint32_t FoldCodePoint(uint32_t code)
{
    // upper_bound gives the first range starting after code, so the range before it is the last
    // one starting at or below code; this needs FoldRanges sorted by first. A code below the first
    // range's start stays unchanged.
    const FoldRange* range = std::upper_bound(std::begin(FoldRanges), std::end(FoldRanges), code,
                                              [](uint32_t value, const FoldRange& r) { return value < r.first; });
    if (range == std::begin(FoldRanges))
        return code;
    --range;
    // Example: in the alternating range from 0x100, 0x100 is at an even offset and becomes 0x101,
    // while 0x101 is at an odd offset and stays. A code past the range's last, in a gap between
    // ranges, also stays.
    if (code > range->last || (range->alternating && (code - range->first) % 2 != 0))
        return code;
    return uint32_t(int32_t(code) + range->delta);
}

void Encode(uint32_t code, std::string& out)
{
    if (code < 0x80)
        out += char(code);
    else if (code < 0x800)
    {
        // Two bytes for 0x80 to 0x7FF: 0x101 gives 0xC4 and then 0x81.
        out += char(0xC0 | code >> 6);
        out += char(0x80 | (code & 0x3F));
    }
    else if (code < 0x10000)
    {
        out += char(0xE0 | code >> 12);
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
    else
    {
        out += char(0xF0 | code >> 18);
        out += char(0x80 | (code >> 12 & 0x3F));
        out += char(0x80 | (code >> 6 & 0x3F));
        out += char(0x80 | (code & 0x3F));
    }
}

}

nString FoldCase(const char* text)
{
    // A null text folds to an empty string.
    if (!text)
        return nString();
    std::string folded;
    folded.reserve(std::strlen(text));
    const auto* bytes = reinterpret_cast<const unsigned char*>(text);
    while (*bytes)
    {
        uint32_t code = 0;
        const int length = Utf8DecodeChar(reinterpret_cast<const char*>(bytes), &code);
        // A single byte decoded to 0x80 or above is copied unchanged, so malformed names still
        // fold and compare byte for byte.
        if (length == 1 && code >= 0x80) // no UTF-8: the byte stays as it is
        {
            folded += char(*bytes++);
            continue;
        }
        Encode(FoldCodePoint(code), folded);
        bytes += length;
    }
    return nString(folded.c_str());
}

bool EqualWithoutCase(const char* left, const char* right)
{
    return FoldCase(left).Equals(FoldCase(right));
}
