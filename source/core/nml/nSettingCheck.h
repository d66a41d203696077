#pragma once

#include "platform/nstring/nString.h"

#include <cstdint>
#include <initializer_list>

class nMetaFile;
class nMetaTagValue;

// The largest window side a configuration may ask for: beyond it no driver makes a frame.
constexpr int32_t LargestDisplaySide = 16384;

// Holds one setting read from a file that people edit by hand to what its reader can use. A value
// out of range is clamped or replaced, and one "[*] <key> <value> taken as <used>." line says so.
// A reader that runs on every frame or every texture keeps its check, so the same refusal is told
// once; the line comes again only after the setting has changed.
//
// Read from a document (the configuration, a renderer's settings), a key without a value gives the
// fallback silently. A value its reader cannot take gives the fallback with the line: text where a
// number or a Bool belongs, a Real where an Integer does, a number whose token the NML reader read
// only the start of ("1e30" read as 1). As the settings registry converts them, an Integer is read
// where a Real belongs and a number (not 0: True) where a Bool does.
class nSettingCheck
{
public:
    // key: as the line names it, without a trailing ";", and the path of its tag in a document;
    // the text must outlive the check
    explicit nSettingCheck(const char* key) : m_key(key) {}

    int32_t Clamp(int32_t value, int32_t lowest, int32_t highest);
    // A value outside lowest..highest gives the fallback.
    int32_t Within(int32_t value, int32_t lowest, int32_t highest, int32_t fallback);
    // A value that is not a number or infinite gives the fallback.
    float Finite(float value, float fallback);
    // A value that is not finite or not above 0 gives the fallback.
    float Positive(float value, float fallback);

    // The same on the key's value in a document, the fallback standing for a value that is not there
    // or cannot be taken (Clamp clamps it too).
    int32_t Clamp(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback);
    int32_t Within(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback);
    float Finite(const nMetaFile& file, float fallback);
    float Positive(const nMetaFile& file, float fallback);
    bool Flag(const nMetaFile& file, bool fallback);
    // One of the texts, compared exactly; any other value gives the fallback.
    nString Choice(const nMetaFile& file, std::initializer_list<const char*> choices, const char* fallback);

private:
    enum class Reading
    {
        Missing,
        Taken,
        Refused,
    };

    // The key's value in the document, or null when its tag is missing or holds none.
    const nMetaTagValue* Find(const nMetaFile& file) const;
    Reading ReadInt(const nMetaFile& file, int32_t& value, nString& shown) const;
    Reading ReadFloat(const nMetaFile& file, float& value, nString& shown) const;
    // The value read, then held to the range check (float -> float), or the fallback refused.
    template <typename Check> float CheckFloat(const nMetaFile& file, float fallback, Check check);
    // Tells the line unless it is the one told last; answers used.
    template <typename Used> Used Refuse(const nString& shown, Used used);
    void Accept() { m_lastLine.Clear(); }

    const char* m_key;
    nString m_lastLine; // the refusal told last, empty once a value was taken
};
