/*
 * Reads one setting from a parsed NML document, checks it, and logs a line whenever the stored
 * value is refused and another is used instead. Each file-taking check first calls Locate. Locate
 * finds the tag the lookup reads, the last differing duplicate along other paths, and, when
 * nothing matches exactly, a match that differs only in letter case. ReadInt or ReadFloat then
 * sort the tag into missing, taken or refused, and a range, step or choice check picks the value
 * used. Noted adds a note on duplicates or letter case. Refuse and Noted each remember their last
 * line, so the same message is not logged twice in a row.
 */
#include "core/nml/nSettingCheck.h"

#include "core/base/nLog.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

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
    // Fixed form with three decimals, e.g. 2.5f shows as "2.500"; if to_chars fails, the shown
    // text is empty.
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
    if (value.GetType() == TagTypeNone)
        return nString("(no value)");
    // A non-empty cut token wins over the stored value, so the log shows what the file spelled
    // rather than the converted number.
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

// Compares byte by byte after tolower on unsigned bytes, so only single-byte letters fold; a
// length mismatch fails at once.
bool SameLetters(const nString& name, const char* begin, const char* end)
{
    const size_t length = static_cast<size_t>(end - begin);
    if (name.GetLength() != length)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (std::tolower(static_cast<unsigned char>(name.GetText()[i])) !=
            std::tolower(static_cast<unsigned char>(begin[i])))
            return false;
    return true;
}

// Every tag of the list that the path from segment on names, in document order: exactly, or
// (exact false) ignoring letter case, with the names as the document spells them.
void CollectTags(const nLinkedListId& list, const char* segment, bool exact, const nString& spelt,
                 std::vector<std::pair<const nMetaTag*, nString>>& found)
{
    // The segment ends at ':' (another level follows) or at ';' or the string's end (this is the
    // leaf). For "Video:Width", the first call matches "Video" and recurses with "Width".
    const char* end = segment;
    while (*end && *end != ':' && *end != ';')
        ++end;
    const bool last = *end != ':';
    for (nLinkedListEntry* entry = list.GetHead(); entry; entry = entry->GetNext())
    {
        const nMetaTag* tag = static_cast<const nMetaTag*>(entry);
        const nString& name = tag->GetName();
        const bool named = exact ? name.GetLength() == size_t(end - segment) &&
                                       std::memcmp(name.GetText(), segment, name.GetLength()) == 0
                                 : SameLetters(name, segment, end);
        if (!named)
            continue;
        const nString path = spelt.IsEmpty() ? name : spelt + ":" + name;
        if (last)
            found.emplace_back(tag, path);
        else if (tag->GetType() == TagTypeNone)
            CollectTags(tag->GetChildren(), end + 1, exact, path, found);
    }
}
} // namespace

template <typename Used> Used nSettingCheck::Refuse(const nString& shown, Used used)
{
    const nString line = nString("[*] ") + m_key + " " + shown + " taken as " + ShownValue(used) + ".\n";
    // Only a line identical to the previous refusal is suppressed; any other line in between lets
    // it be logged again.
    if (line == m_lastLine)
        return used;
    m_lastLine = line;
    nLogHolder::Get() << line.GetText();
    return used;
}

template <typename Used> Used nSettingCheck::Noted(const Location& at, Used used)
{
    nString note;
    // The letter-case note is given only when no exact tag was found. Otherwise the duplicate note
    // is given, and only when the later duplicate would show a different value than the one used.
    if (!at.tag && at.otherCase)
        note = nString("[*] ") + at.otherCasePath + " " + ShownValue(at.otherCase->GetValue()) + " taken as " +
               ShownValue(used) + " (keys match letter case: this one is '" + m_key + "').\n";
    else if (at.last && ShownValue(at.last->GetValue()) != ShownValue(used))
        note = nString("[*] ") + m_key + " " + ShownValue(at.last->GetValue()) + " taken as " + ShownValue(used) +
               " (the key is given " + (at.count == 2 ? nString("twice") : nString::Format("%u times", at.count)) +
               "; the first is read).\n";
    // An empty note still replaces m_lastNote, so the next identical non-empty note after a clean
    // check is logged again.
    if (note != m_lastNote)
    {
        m_lastNote = note;
        if (!note.IsEmpty())
            nLogHolder::Get() << note.GetText();
    }
    return used;
}

int32_t nSettingCheck::Clamp(int32_t value, int32_t lowest, int32_t highest)
{
    // Example with range 0..100: a value of 150 is clamped to 100 and logged as "150 taken as
    // 100", while 50 is accepted unchanged.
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

// The tag the readers read is the one MetaFindTagInList walks to: the first of each name on the way.
nSettingCheck::Location nSettingCheck::Locate(const nMetaFile& file) const
{
    Location at;
    // The last argument to MetaFindTagInList is false here, but true in the exact CollectTags pass
    // below.
    at.tag = MetaFindTagInList(&file.GetRoots(), m_key, false);
    std::vector<std::pair<const nMetaTag*, nString>> found;
    CollectTags(file.GetRoots(), m_key, true, nString(), found);
    // A second group on the way counts too: its key is passed over as well.
    at.count = uint32_t(found.size()) + (at.tag ? 0 : 1);
    // Scans from the end so that last is the final duplicate in document order that is not the tag
    // being read.
    for (auto it = found.rbegin(); it != found.rend(); ++it)
        if (it->first != at.tag)
        {
            at.last = it->first;
            break;
        }
    // With no other duplicate, count is reset so that Noted does not report a repeat.
    if (!at.last)
        at.count = at.tag ? 1 : 0;
    if (at.tag || !found.empty())
        return at;
    // Runs only when neither the lookup nor the exact scan found anything; found is empty at this
    // point, so it holds only letter-case matches.
    CollectTags(file.GetRoots(), m_key, false, nString(), found);
    if (!found.empty())
    {
        at.otherCase = found.front().first;
        at.otherCasePath = found.front().second;
    }
    return at;
}

nSettingCheck::Reading nSettingCheck::ReadInt(const Location& at, int32_t& value, nString& shown) const
{
    // On Missing, value and shown are left untouched, so callers keep the fallback they stored
    // beforehand.
    if (!at.tag)
        return Reading::Missing;
    const nMetaTagValue& found = at.tag->GetValue();
    shown = ShownValue(found);
    // A Real is refused here even if it holds a whole number, and so is any value with a cut
    // token.
    const bool taken = found.GetType() == TagTypeInteger && found.GetCutToken().IsEmpty();
    return taken && found.GetInt(value) ? Reading::Taken : Reading::Refused;
}

nSettingCheck::Reading nSettingCheck::ReadFloat(const Location& at, float& value, nString& shown) const
{
    if (!at.tag)
        return Reading::Missing;
    const nMetaTagValue& found = at.tag->GetValue();
    shown = ShownValue(found);
    const bool number = found.GetType() == TagTypeReal || found.GetType() == TagTypeInteger;
    return number && found.GetCutToken().IsEmpty() && found.GetFloat(value) ? Reading::Taken : Reading::Refused;
}

int32_t nSettingCheck::Clamp(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback)
{
    const Location at = Locate(file);
    int32_t value = fallback;
    nString shown;
    // A refused tag falls back to the fallback clamped into range. A missing tag passes the
    // fallback through Clamp, so a fallback outside the range is itself logged and clamped.
    if (ReadInt(at, value, shown) == Reading::Refused)
        return Noted(at, Refuse(shown, std::clamp(fallback, lowest, highest)));
    return Noted(at, Clamp(value, lowest, highest));
}

int32_t nSettingCheck::Within(const nMetaFile& file, int32_t lowest, int32_t highest, int32_t fallback)
{
    const Location at = Locate(file);
    int32_t value = fallback;
    nString shown;
    // Unlike Clamp, the fallback is used as given, even when it lies outside the range.
    if (ReadInt(at, value, shown) == Reading::Refused)
        return Noted(at, Refuse(shown, fallback));
    return Noted(at, Within(value, lowest, highest, fallback));
}

template <typename Check> float nSettingCheck::CheckFloat(const Location& at, float fallback, Check check)
{
    float value = fallback;
    nString shown;
    if (ReadFloat(at, value, shown) == Reading::Refused)
        return Noted(at, Refuse(shown, fallback));
    return Noted(at, check(value));
}

float nSettingCheck::Finite(const nMetaFile& file, float fallback)
{
    return CheckFloat(Locate(file), fallback, [this, fallback](float value) { return Finite(value, fallback); });
}

float nSettingCheck::Positive(const nMetaFile& file, float fallback)
{
    return CheckFloat(Locate(file), fallback, [this, fallback](float value) { return Positive(value, fallback); });
}

bool nSettingCheck::Flag(const nMetaFile& file, bool fallback)
{
    const Location at = Locate(file);
    if (!at.tag)
    {
        Accept();
        return Noted(at, fallback);
    }
    const nMetaTagValue& found = at.tag->GetValue();
    bool value = fallback;
    // Strings, group tags and cut numbers are refused and replaced by the fallback. GetBool
    // failing also leads to a refusal.
    const bool convertible = found.GetType() != TagTypeString && found.GetType() != TagTypeNone &&
                             found.GetCutToken().IsEmpty() && found.GetBool(value);
    if (!convertible)
        return Noted(at, Refuse(ShownValue(found), fallback));
    float number = 0.0f;
    // A Bool is plain. A number is plain only when it reads as 0 or 1; for any other number, the
    // converted value is kept but a refusal line is logged.
    const bool plain = found.GetType() == TagTypeBool || (found.GetFloat(number) && (number == 0.0f || number == 1.0f));
    if (!plain)
        return Noted(at, Refuse(ShownValue(found), value));
    Accept();
    return Noted(at, value);
}

nString nSettingCheck::Choice(const nMetaFile& file, std::initializer_list<const char*> choices,
                              const char* fallback)
{
    const Location at = Locate(file);
    if (!at.tag)
    {
        Accept();
        return Noted(at, nString(fallback));
    }
    const nMetaTagValue& found = at.tag->GetValue();
    // A choice must match the whole text; a non-String value never matches and falls through to
    // Refuse.
    if (found.GetType() == TagTypeString)
        for (const char* choice : choices)
            if (found.GetText() == choice)
            {
                Accept();
                return Noted(at, nString(found.GetText()));
            }
    // A String is shown without quotes here, unlike in ShownValue for tag values.
    const nString shown = found.GetType() == TagTypeString ? found.GetText() : ShownValue(found);
    return Noted(at, Refuse(shown, nString(fallback)));
}

int32_t nSettingCheck::Step(const nMetaFile& file, std::initializer_list<int32_t> steps, int32_t fallback)
{
    const Location at = Locate(file);
    float value = float(fallback);
    nString shown;
    const Reading reading = ReadFloat(at, value, shown);
    // A non-finite reading is shown in fixed form through the float ShownValue, since shown was
    // filled from the tag instead.
    if (reading == Reading::Refused || !std::isfinite(value))
        return Noted(at, Refuse(reading == Reading::Refused ? shown : ShownValue(value), fallback));
    // Steps must be non-empty and ascending. The first step at or above the value is used, and
    // values above the largest step fall to it. Example: 20 with steps up to 16 gives 16.
    int32_t used = *(steps.end() - 1);
    for (const int32_t step : steps)
        if (float(step) >= value)
        {
            used = step;
            break;
        }
    // A missing tag returns the fallback directly, even if it is not one of the steps. An exact
    // step is accepted; anything else is rounded up and logged, e.g. 3 becomes "3 taken as 4".
    if (reading == Reading::Missing || float(used) == value)
    {
        Accept();
        return Noted(at, reading == Reading::Missing ? fallback : used);
    }
    return Noted(at, Refuse(shown, used));
}

int32_t ReadAntialiasingSamples(nSettingCheck& check, const nMetaFile& file)
{
    // Used only when the key is absent or its value is refused; a value of 5 rounds up to 8.
    constexpr int32_t DefaultSamples = 4;
    return check.Step(file, {0, 1, 2, 4, 8, 16}, DefaultSamples);
}
