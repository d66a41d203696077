#pragma once

#include "platform/nstring/nString.h"

#include <cstdint>
#include <initializer_list>

class nMetaFile;
class nMetaTag;
class nMetaTagValue;

// The largest window side a configuration may ask for: beyond it no driver makes a frame.
constexpr int32_t LargestDisplaySide = 16384;

// Holds one setting read from a file that people edit by hand to what its reader can use. A value
// out of range is clamped or replaced, and one "[*] <key> <value> taken as <used>." line says so.
// A reader that runs on every frame or every texture keeps its check, so the same refusal is told
// once; the line comes again only after the setting has changed.
//
// Read from a document (the configuration, a renderer's settings), a key that is not there gives the
// fallback silently. A value its reader cannot take gives the fallback with the line: a tag without
// a value, text where a number or a Bool belongs, a Real where an Integer does, a number whose token
// the NML reader read only the start of ("1e30" read as 1). As the settings registry converts them,
// an Integer is read where a Real belongs and a number where a Bool does (0 and 1 silently, another
// number as True with the line).
//
// A hand-edited file may hold the key twice, or spelt in another letter case, which its readers
// pass over: the first is read, and the other case not at all. Each is said in its own "taken as"
// line, once, naming the value passed over and the one used.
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
    // One of the counts (ascending); another number is taken as the first count not below it, or the
    // last one.
    int32_t Step(const nMetaFile& file, std::initializer_list<int32_t> steps, int32_t fallback);

private:
    enum class Reading
    {
        Missing,
        Taken,
        Refused,
    };

    // Where the key stands in a document: the tag its readers read (null when there is none), how
    // many tags the whole path names, the last of them, and else one spelt in another letter case.
    struct Location
    {
        const nMetaTag* tag = nullptr;
        uint32_t count = 0;
        const nMetaTag* last = nullptr;
        const nMetaTag* otherCase = nullptr;
        nString otherCasePath;
    };

    Location Locate(const nMetaFile& file) const;
    Reading ReadInt(const Location& at, int32_t& value, nString& shown) const;
    Reading ReadFloat(const Location& at, float& value, nString& shown) const;
    // The value read, then held to the range check (float -> float), or the fallback refused.
    template <typename Check> float CheckFloat(const Location& at, float fallback, Check check);
    // Tells the line unless it is the one told last; answers used.
    template <typename Used> Used Refuse(const nString& shown, Used used);
    void Accept() { m_lastLine.Clear(); }
    // Says what the document passes over (a second tag of the key, the key in another case) unless
    // told already; answers used.
    template <typename Used> Used Noted(const Location& at, Used used);

    const char* m_key;
    nString m_lastLine; // the refusal told last, empty once a value was taken
    nString m_lastNote; // the same for what the document passes over
};

// The sample counts a frame can be antialiased with ("Antialiasing:Sample"; 0 and 1 draw without
// samples): what the renderer uses and the launcher shows.
int32_t ReadAntialiasingSamples(nSettingCheck& check, const nMetaFile& file);
