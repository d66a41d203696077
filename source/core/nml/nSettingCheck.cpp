#include "core/nml/nSettingCheck.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

namespace
{
// As the log writes numbers, so that the line reads the same as before.
nString ShownValue(int32_t value)
{
    return nString(std::to_string(value).c_str());
}

nString ShownValue(float value)
{
    char digits[64];
    const auto result =
        std::to_chars(digits, digits + sizeof(digits), double(value), std::chars_format::fixed, 3);
    return result.ec == std::errc() ? nString(digits, result.ptr) : nString();
}

nString ShownValue(bool value)
{
    return nString(value ? "True" : "False");
}

nString ShownValue(const nString& value)
{
    return value;
}

// A value as its file holds it: a cut number by its whole token, a String in its quotes.
nString ShownValue(const nMetaTagValue& value)
{
    const nString token = value.GetCutToken();
    if (!token.IsEmpty())
        return token;
    float real = 0.0f;
    int32_t integer = 0;
    bool flag = false;
    switch (value.GetType())
    {
    case TagTypeReal:
        value.GetFloat(real);
        return ShownValue(real);
    case TagTypeInteger:
        value.GetInt(integer);
        return ShownValue(integer);
    case TagTypeBool:
        value.GetBool(flag);
        return ShownValue(flag);
    case TagTypeString:
        return nString("\"") + value.GetText() + "\"";
    default:
        return nString("(binary)");
    }
}
} // namespace

template <typename Used> Used nSettingCheck::Refuse(const nString& shown, Used used)
{
    const nString line = nString("[*] ") + m_key + " " + shown + " taken as " + ShownValue(used) + ".\n";
    if (line == m_lastLine)
        return used;
    m_lastLine = line;
    nLogHolder::Get() << line.GetText();
    return used;
}

int32_t nSettingCheck::Clamp(int32_t value, int32_t lowest, int32_t highest)
{
    const int32_t used = std::clamp(value, lowest, highest);
    if (used == value)
    {
        Accept();
        return value;
    }
    return Refuse(ShownValue(value), used);
}

int32_t nSettingCheck::Within(int32_t value, int32_t lowest, int32_t highest, int32_t fallback)
{
    if (value >= lowest && value <= highest)
    {
        Accept();
        return value;
    }
    return Refuse(ShownValue(value), fallback);
}

float nSettingCheck::Finite(float value, float fallback)
{
    if (std::isfinite(value))
    {
        Accept();
        return value;
    }
    return Refuse(ShownValue(value), fallback);
}

float nSettingCheck::Positive(float value, float fallback)
{
    if (std::isfinite(value) && value > 0.0f)
    {
        Accept();
        return value;
    }
    return Refuse(ShownValue(value), fallback);
}

const nMetaTagValue* nSettingCheck::Find(const nMetaFile& file) const
{
    const nMetaTag* tag = MetaFindTagInList(&file.GetRoots(), m_key, false);
    return tag && tag->GetType() != TagTypeNone ? &tag->GetValue() : nullptr;
}

nSettingCheck::Reading nSettingCheck::ReadInt(const nMetaFile& file, int32_t& value, nString& shown) const
{
    const nMetaTagValue* found = Find(file);
    if (!found)
        return Reading::Missing;
    shown = ShownValue(*found);
    const bool taken = found->GetType() == TagTypeInteger && found->GetCutToken().IsEmpty();
    return taken && found->GetInt(value) ? Reading::Taken : Reading::Refused;
}

nSettingCheck::Reading nSettingCheck::ReadFloat(const nMetaFile& file, float& value, nString& shown) const
{
    const nMetaTagValue* found = Find(file);
    if (!found)
        return Reading::Missing;
    shown = ShownValue(*found);
    const bool number = found->GetType() == TagTypeReal || found->GetType() == TagTypeInteger;
    return number && found->GetCutToken().IsEmpty() && found->GetFloat(value) ? Reading::Taken
                                                                              : Reading::Refused;
}

int32_t nSettingCheck::Clamp(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback)
{
    int32_t value = fallback;
    nString shown;
    if (ReadInt(file, value, shown) == Reading::Refused)
        return Refuse(shown, std::clamp(fallback, lowest, highest));
    return Clamp(value, lowest, highest);
}

int32_t nSettingCheck::Within(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback)
{
    int32_t value = fallback;
    nString shown;
    if (ReadInt(file, value, shown) == Reading::Refused)
        return Refuse(shown, fallback);
    return Within(value, lowest, highest, fallback);
}

template <typename Check> float nSettingCheck::CheckFloat(const nMetaFile& file, float fallback, Check check)
{
    float value = fallback;
    nString shown;
    if (ReadFloat(file, value, shown) == Reading::Refused)
        return Refuse(shown, fallback);
    return check(value);
}

float nSettingCheck::Finite(const nMetaFile& file, float fallback)
{
    return CheckFloat(file, fallback, [this, fallback](float value) { return Finite(value, fallback); });
}

float nSettingCheck::Positive(const nMetaFile& file, float fallback)
{
    return CheckFloat(file, fallback, [this, fallback](float value) { return Positive(value, fallback); });
}

bool nSettingCheck::Flag(const nMetaFile& file, bool fallback)
{
    const nMetaTagValue* found = Find(file);
    bool value = fallback;
    const bool convertible = found && found->GetType() != TagTypeString && found->GetCutToken().IsEmpty();
    if (found && !(convertible && found->GetBool(value)))
        return Refuse(ShownValue(*found), fallback);
    Accept();
    return value;
}

nString nSettingCheck::Choice(const nMetaFile& file, std::initializer_list<const char*> choices,
                              const char* fallback)
{
    const nMetaTagValue* found = Find(file);
    if (!found)
    {
        Accept();
        return nString(fallback);
    }
    if (found->GetType() == TagTypeString)
        for (const char* choice : choices)
            if (found->GetText() == choice)
            {
                Accept();
                return found->GetText();
            }
    const nString shown = found->GetType() == TagTypeString ? found->GetText() : ShownValue(*found);
    return Refuse(shown, nString(fallback));
}
