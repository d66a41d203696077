#pragma once

#include <cstdint>

// The largest window side a configuration may ask for: beyond it no driver makes a frame.
constexpr int32_t LargestDisplaySide = 16384;

// Holds one setting read from a file that people edit by hand to what its reader can use. A value
// out of range is clamped or replaced, and one "[*] <key> <value> taken as <used>." line says so.
// A reader that runs on every frame or every texture keeps its check, so the same refusal is told
// once; the line comes again only after the setting has changed.
class nSettingCheck
{
public:
    // key: as the line names it, without a trailing ";"; the text must outlive the check
    explicit nSettingCheck(const char* key) : m_key(key) {}

    int32_t Clamp(int32_t value, int32_t lowest, int32_t highest);
    // A value outside lowest..highest gives the fallback.
    int32_t Within(int32_t value, int32_t lowest, int32_t highest, int32_t fallback);
    // A value that is not a number or infinite gives the fallback.
    float Finite(float value, float fallback);
    // A value that is not finite or not above 0 gives the fallback.
    float Positive(float value, float fallback);

private:
    template <typename Number> Number Refuse(Number value, Number used);
    void Accept() { m_refused = false; }

    const char* m_key;
    bool m_refused = false;
    double m_refusedValue = 0.0;
    double m_usedValue = 0.0;
};
