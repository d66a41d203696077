/*
 * Keeps text in one malloc'ed, NUL-terminated buffer with a cached length and a lazily computed
 * hash, and adds free helpers for UTF-8 decoding, number parsing and in-place path editing. Each
 * change of text goes through Adopt or UpdateLength, and both reset the hash to 0, so GetHash
 * recomputes it on the next compare. Copies duplicate the whole buffer, and a null buffer stands
 * for the empty string, which failed allocations fall back to. The path members run the char*
 * helpers on their own buffer and then re-measure with UpdateLength; their const Get... twins do
 * the same on a copy. Format switches to the "C" locale, and the parsers read '.' themselves.
 */
#include "platform/nstring/nString.h"

#include "core/base/nAutoArray.h"
#include "core/base/nList.h"
#include "core/base/nLog.h"

#include <cassert>
#include <charconv>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <locale.h>

namespace
{
// Returns a NUL-terminated heap copy of the first length bytes, or null when malloc fails; callers
// pass it straight to Adopt, which turns a null into an empty string.
char* CopyText(const char* text, size_t length)
{
    char* copy = static_cast<char*>(std::malloc(length + 1));
    if (copy)
    {
        std::memcpy(copy, text, length);
        copy[length] = '\0';
    }
    return copy;
}

char AsciiLower(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

char AsciiUpper(char c)
{
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

bool IsPathSeparator(char c)
{
    return c == '/' || c == '\\';
}

// Formatting uses the "C" numeric conventions whatever locale the process runs under.
locale_t ClassicLocale()
{
    static const locale_t locale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    return locale;
}
} // namespace

nString::nString(const char* text)
{
    *this = text;
}

nString::nString(const nString& other)
{
    *this = other.m_text;
}

// Takes the buffer, hash and length as they are and leaves other owning nothing, so other's
// destructor frees nothing.
nString::nString(nString&& other) noexcept
    : m_text(other.m_text), m_hash(other.m_hash), m_length(other.m_length)
{
    other.m_text = nullptr;
    other.m_hash = 0;
    other.m_length = 0;
}

nString::nString(const char* begin, const char* end)
{
    Set(begin, end);
}

nString::~nString()
{
    Clear();
}

void nString::Clear()
{
    std::free(m_text);
    m_text = nullptr;
    m_hash = 0;
    m_length = 0;
}

// Frees the old buffer and takes ownership of text, which must come from malloc because Clear and
// the destructor free it. A null text, as from a failed copy, leaves the string empty. The hash is
// reset so GetHash recomputes it for the new text.
void nString::Adopt(char* text, uint32_t length)
{
    std::free(m_text);
    m_text = text;
    m_length = text ? length : 0;
    m_hash = 0;
}

nString& nString::operator=(const char* text)
{
    // Assigning a string its own text does nothing. A pointer into the middle of the text still
    // works, because CopyText runs as an argument before Adopt frees the old buffer.
    if (text == m_text)
        return *this;
    if (!text)
    {
        Clear();
        return *this;
    }
    size_t length = std::strlen(text);
    Adopt(CopyText(text, length), static_cast<uint32_t>(length));
    return *this;
}

nString& nString::operator=(const nString& other)
{
    if (&other == this)
        return *this;
    if (other.IsEmpty())
    {
        Clear();
        return *this;
    }
    // The cached hash is carried over only when the copy succeeded; otherwise the string stays
    // empty with hash 0.
    Adopt(CopyText(other.m_text, other.m_length), other.m_length);
    if (m_text)
        m_hash = other.m_hash;
    return *this;
}

nString& nString::operator=(nString&& other) noexcept
{
    if (&other != this)
    {
        // Self-move is skipped above, because freeing first would lose the text being moved.
        std::free(m_text);
        m_text = other.m_text;
        m_hash = other.m_hash;
        m_length = other.m_length;
        other.m_text = nullptr;
        other.m_hash = 0;
        other.m_length = 0;
    }
    return *this;
}

void nString::Set(const char* begin, const char* end)
{
    if (!begin)
    {
        Clear();
        return;
    }
    // A null end means the range runs up to the terminator of begin.
    if (!end)
        end = begin + std::strlen(begin);
    if (end <= begin)
    {
        Clear();
        return;
    }
    // The range may lie inside this string's own text: copy before freeing.
    Adopt(CopyText(begin, static_cast<size_t>(end - begin)), static_cast<uint32_t>(end - begin));
}

// Re-reads the length after a helper or an in-place edit has written a new terminator into m_text,
// and drops the cached hash that no longer fits.
uint32_t nString::UpdateLength()
{
    m_length = m_text ? static_cast<uint32_t>(std::strlen(m_text)) : 0;
    m_hash = 0;
    return m_length;
}

uint32_t nString::GetHash() const
{
    // Zero marks a hash that is not computed yet. HashText never returns zero, so once computed
    // the value is kept; the const call fills the cache on the first compare.
    if (m_hash == 0)
        m_hash = HashText(m_text);
    return m_hash;
}

uint32_t nString::HashText(const char* text)
{
    // Multiplies by 37 and adds each byte read as a signed char, then forces the low bit on so
    // that 0 stays free as the "not computed" mark: "a" gives 97, "b" gives 98|1 = 99, and null or
    // "" give 1.
    uint32_t hash = 0;
    if (text)
        for (const char* c = text; *c; ++c)
            hash = hash * 37u + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*c)));
    return hash | 1u;
}

nString& nString::operator+=(const char* text)
{
    if (!text)
        return *this;
    // An empty string just takes a copy, which also covers appending its own text.
    if (IsEmpty())
        return *this = text;
    size_t added = std::strlen(text);
    char* joined = static_cast<char*>(std::malloc(m_length + added + 1));
    if (!joined)
    {
        // On allocation failure the string is cleared, not left as it was.
        Clear();
        return *this;
    }
    std::memcpy(joined, m_text, m_length);
    // Copies added+1 bytes so the terminator comes along.
    std::memcpy(joined + m_length, text, added + 1);
    Adopt(joined, static_cast<uint32_t>(m_length + added));
    return *this;
}

nString& nString::operator+=(const nString& other)
{
    if (other.IsEmpty())
        return *this;
    return *this += other.m_text;
}

nString& nString::operator+=(int value)
{
    // to_chars may write 15 characters, leaving room for the terminator; an int needs at most 11,
    // as in "-2147483648".
    char digits[16];
    auto result = std::to_chars(digits, digits + sizeof(digits) - 1, value);
    *result.ptr = '\0';
    return *this += digits;
}

nString nString::Format(const char* format, ...)
{
    if (!format)
        return nString();
    // vsnprintf cuts output longer than FormatCapacity, so the result holds at most that many
    // characters.
    char buffer[FormatCapacity + 1];
    // uselocale changes only this thread's locale, so "%f" always writes '.' as the decimal point;
    // the previous locale is restored before returning.
    locale_t previous = uselocale(ClassicLocale());
    va_list arguments;
    va_start(arguments, format);
    int written = std::vsnprintf(buffer, sizeof(buffer), format, arguments);
    va_end(arguments);
    uselocale(previous);
    if (written < 0)
        return nString();
    return nString(buffer);
}

bool nString::operator==(const nString& other) const
{
    // Two empty strings are equal, and an empty one equals no other. The cached hashes reject most
    // unequal pairs before the bytes are compared.
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() == other.IsEmpty();
    if (GetHash() != other.GetHash())
        return false;
    return m_length == other.m_length && std::memcmp(m_text, other.m_text, m_length) == 0;
}

// Gives the same result as operator== but compares bytes directly, so it computes no hash on
// either side.
bool nString::Equals(const nString& other) const
{
    if (IsEmpty() || other.IsEmpty())
        return IsEmpty() == other.IsEmpty();
    return m_length == other.m_length && std::memcmp(m_text, other.m_text, m_length) == 0;
}

bool nString::operator==(const char* text) const
{
    // A null or "" text equals only an empty string.
    if (!text || !*text)
        return IsEmpty();
    if (text == m_text)
        return true;
    return m_text && std::strcmp(m_text, text) == 0;
}

bool nString::EqualsText(const char* text, uint32_t hash) const
{
    // A hash of 0 means the caller has none, so only the text is compared; a nonzero hash must be
    // the value HashText gives for text.
    if (hash != 0 && hash != GetHash())
        return false;
    return *this == text;
}

int nString::Compare(const nString& first, const nString& second)
{
    // When either text is null, the result is 0 only if both are, otherwise 1.
    if (!first.m_text || !second.m_text)
        return (!first.m_text && !second.m_text) ? 0 : 1;
    const signed char* a = reinterpret_cast<const signed char*>(first.m_text);
    const signed char* b = reinterpret_cast<const signed char*>(second.m_text);
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    if (*a == *b)
        return 0;
    return *a < *b ? 1 : -1;
}

bool nString::Contains(const char* text) const
{
    return m_text && text && std::strstr(m_text, text) != nullptr;
}

bool nString::StartsWith(const char* text) const
{
    if (!m_text || !text)
        return false;
    const char* own = m_text;
    while (*own && *text)
    {
        if (*own != *text)
            return false;
        ++own;
        ++text;
    }
    return true;
}

int nString::FindChar(char c, int start) const
{
    // A negative start is read as 0; a start at or past the length finds nothing and gives -1.
    if (start < 0)
        start = 0;
    for (uint32_t i = static_cast<uint32_t>(start); i < m_length; ++i)
        if (m_text[i] == c)
            return static_cast<int>(i);
    return -1;
}

bool nString::HasDrive() const
{
    // True for text such as "C:/x": at least three characters with ':' second. The first character
    // itself is not checked.
    return m_length >= 3 && m_text[1] == ':';
}

nString nString::Slice(int start, int end) const
{
    int length = static_cast<int>(m_length);
    // Both bounds are clamped into 0..length, so Slice(-3, 99) on "abc" gives "abc", and an
    // inverted range gives an empty string.
    start = start < 0 ? 0 : (start > length ? length : start);
    end = end < 0 ? 0 : (end > length ? length : end);
    if (end <= start)
        return nString();
    return nString(m_text + start, m_text + end);
}

nString nString::Left(int count) const
{
    // A count that is negative or not below the length returns the whole string; Left(0) gives an
    // empty one through Set.
    if (count >= 0 && static_cast<uint32_t>(count) < m_length)
        return nString(m_text, m_text + count);
    return *this;
}

nString nString::SubstringFrom(int index) const
{
    // An index outside 0..length-1 returns the whole string, not an empty one.
    if (index >= 0 && static_cast<uint32_t>(index) < m_length)
        return nString(m_text + index, m_text + m_length);
    return *this;
}

nString nString::Mid(int start, int count) const
{
    int length = static_cast<int>(m_length);
    start = start < 0 ? 0 : (start > length ? length : start);
    // A negative count, or one reaching past the end, takes the rest: Mid(2, -1) on "abcdef" gives
    // "cdef".
    if (count < 0 || count > length - start)
        count = length - start;
    if (count == 0)
        return nString();
    return nString(m_text + start, m_text + start + count);
}

nString nString::RemoveChar(char c) const
{
    nString result(*this);
    if (result.m_text)
    {
        // Compacts the copy in place, writing kept bytes over removed ones. UpdateLength then
        // measures the shorter text and drops the hash the copy carried.
        char* out = result.m_text;
        for (const char* in = result.m_text; *in; ++in)
            if (*in != c)
                *out++ = *in;
        *out = '\0';
        result.UpdateLength();
    }
    return result;
}

nString nString::ToLower() const
{
    nString result(*this);
    for (uint32_t i = 0; i < result.m_length; ++i)
        result.m_text[i] = AsciiLower(result.m_text[i]);
    // The copy took the source's cached hash, which no longer fits the changed text.
    result.m_hash = 0;
    return result;
}

nString nString::ToUpper() const
{
    nString result(*this);
    for (uint32_t i = 0; i < result.m_length; ++i)
        result.m_text[i] = AsciiUpper(result.m_text[i]);
    result.m_hash = 0;
    return result;
}

nString nString::ToDisplayName(bool keepSpaces) const
{
    nString result(*this);
    for (uint32_t i = 0; i < result.m_length; ++i)
    {
        // The test for a capital reads the previous byte after it was rewritten, so "my_name"
        // becomes "My Name"; without keepSpaces, "a b" becomes "A_b" because the space is already
        // '_'.
        char& c = result.m_text[i];
        if (c == '_')
            c = ' ';
        else if (c == ' ' && !keepSpaces)
            c = '_';
        else if (c >= 'a' && c <= 'z' && (i == 0 || result.m_text[i - 1] == ' '))
            c = AsciiUpper(c);
    }
    result.m_hash = 0;
    return result;
}

bool nString::ReplaceFirst(const char* pattern, const char* replacement)
{
    // An empty pattern, no match or a failed allocation each leave the string unchanged and return
    // false.
    if (!m_text || !pattern || !*pattern)
        return false;
    const char* found = std::strstr(m_text, pattern);
    if (!found)
        return false;
    if (!replacement)
        replacement = "";
    size_t before = static_cast<size_t>(found - m_text);
    size_t patternLength = std::strlen(pattern);
    size_t replacementLength = std::strlen(replacement);
    // The new length is the old one minus the pattern plus the replacement; the last memcpy copies
    // the tail together with its terminator.
    size_t length = m_length - patternLength + replacementLength;
    char* result = static_cast<char*>(std::malloc(length + 1));
    if (!result)
        return false;
    std::memcpy(result, m_text, before);
    std::memcpy(result + before, replacement, replacementLength);
    std::memcpy(result + before + replacementLength, found + patternLength,
                m_length - before - patternLength + 1);
    Adopt(result, static_cast<uint32_t>(length));
    return true;
}

// Two passes over the text, one measuring and one writing; an empty pattern never matches, so the
// walk always moves forward.
bool nString::ReplaceList(const char* const* patterns, const char* const* replacements)
{
    // Returns true in every case, including when nothing is replaced or allocation fails, and the
    // string is then left as it was.
    if (!m_text || !patterns || !replacements)
        return true;
    char* result = nullptr;
    size_t length = 0;
    for (int pass = 0; pass < 2; ++pass)
    {
        size_t out = 0;
        const char* at = m_text;
        while (*at)
        {
            bool matched = false;
            // The lists end at the first null in either array. At each position the patterns are
            // tried in list order and the first match wins: with {"ab","a"} replaced by {"X","Y"},
            // "aab" becomes "YX".
            for (int i = 0; patterns[i] && replacements[i]; ++i)
            {
                size_t patternLength = std::strlen(patterns[i]);
                if (patternLength == 0 || std::strncmp(at, patterns[i], patternLength) != 0)
                    continue;
                size_t replacementLength = std::strlen(replacements[i]);
                // In the first pass result is null, so only out is counted; the second pass writes
                // the same bytes into a buffer of exactly that size.
                if (result)
                    std::memcpy(result + out, replacements[i], replacementLength);
                out += replacementLength;
                at += patternLength;
                matched = true;
                break;
            }
            if (!matched)
            {
                if (result)
                    result[out] = *at;
                ++out;
                ++at;
            }
        }
        if (pass == 0)
        {
            length = out;
            result = static_cast<char*>(std::malloc(length + 1));
            if (!result)
                return true;
        }
    }
    result[length] = '\0';
    Adopt(result, static_cast<uint32_t>(length));
    return true;
}

bool nString::Replace(const char* pattern, const char* replacement)
{
    const char* patterns[] = {pattern, nullptr};
    // A null replacement deletes every occurrence.
    const char* replacements[] = {replacement ? replacement : "", nullptr};
    return ReplaceList(patterns, replacements);
}

uint32_t nString::Split(const char* separator, nList<nString>& pieces) const
{
    // Pieces are appended to the list, and the return value counts every entry in it, including
    // entries it held before; a null text returns 0 instead.
    if (!m_text)
        return 0;
    if (m_length == 0)
        return pieces.GetCount();
    size_t separatorLength = separator ? std::strlen(separator) : 0;
    if (separatorLength == 0)
    {
        pieces.PushBack(*this);
        return pieces.GetCount();
    }
    const char* start = m_text;
    const char* end = m_text + m_length;
    while (true)
    {
        const char* found = std::strstr(start, separator);
        const char* pieceEnd = found ? found : end;
        pieces.PushBack(nString(start, pieceEnd));
        if (!found)
            break;
        start = found + separatorLength;
        // A separator at the very end adds no empty last piece: "a,b," gives "a" and "b", while
        // "a,,b" gives "a", an empty piece and "b".
        if (start >= end)
            break;
    }
    return pieces.GetCount();
}

bool nString::NormalizePath()
{
    if (!m_text)
        return false;
    char* result = static_cast<char*>(std::malloc(m_length + 1));
    if (!result)
        return false;
    // The drive letter is lowered in m_text itself, before the copy below reads it.
    if (m_length >= 3 && m_text[1] == ':')
        m_text[0] = AsciiLower(m_text[0]);
    uint32_t out = 0;
    for (uint32_t i = 0; i < m_length; ++i)
    {
        // Backslashes become '/', and runs of separators collapse to one.
        char c = m_text[i] == '\\' ? '/' : m_text[i];
        if (c == '/' && out > 0 && result[out - 1] == '/')
            continue;
        result[out++] = c;
    }
    result[out] = '\0';

    // A leading "file:/" and a following '@' stay in the result but are skipped by the check
    // below, so the prefix's colon survives. Every other ASCII byte outside the kept set becomes
    // '_', and ':' is kept only as the second character after that point: "C:\\Dir\\\\a?b" gives
    // "c:/Dir/a_b".
    char* start = result;
    if (std::strncmp(start, "file:/", 6) == 0)
        start += 6;
    if (*start == '@')
        ++start;
    // Letters beyond ASCII are kept, whether UTF-8 or the single bytes of a Latin-1 name.
    for (char* at = start; *at;)
    {
        uint32_t code = 0;
        const int sequence = Utf8DecodeChar(at, &code);
        if (code >= 0x80)
        {
            at += sequence;
            continue;
        }
        char c = *at;
        bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                    std::strchr(" ._/-!+()#'&", c) != nullptr || (c == ':' && at - start == 1);
        if (!keep)
            *at = '_';
        ++at;
    }
    // out counts the bytes written, and the replacements in place keep that length.
    Adopt(result, out);
    return true;
}

void nString::StripFilename()
{
    if (!m_text)
        return;
    // The helper writes a new terminator into the buffer, so UpdateLength must follow it; the same
    // holds in RemoveDirectory and RemoveExtension.
    PathStripFilename(m_text);
    UpdateLength();
}

uint32_t nString::RemoveDirectory()
{
    if (m_text)
    {
        PathRemoveDirectory(m_text);
        UpdateLength();
    }
    return m_length;
}

void nString::RemoveExtension()
{
    if (!m_text)
        return;
    PathRemoveExtension(m_text);
    UpdateLength();
}

// The suffix is appended as given, so it carries its own dot: "a/b.txt" with ".png" gives
// "a/b.png".
void nString::ReplaceExtension(const char* suffix)
{
    RemoveExtension();
    *this += suffix;
}

void nString::ToBaseName()
{
    RemoveDirectory();
    RemoveExtension();
}

nString nString::GetPath() const
{
    nString copy(*this);
    copy.StripFilename();
    return copy;
}

nString nString::GetFileName() const
{
    nString copy(*this);
    copy.RemoveDirectory();
    return copy;
}

nString nString::GetBaseName() const
{
    nString copy(*this);
    copy.ToBaseName();
    return copy;
}

nString nString::GetWithoutExtension() const
{
    nString copy(*this);
    copy.RemoveExtension();
    return copy;
}

nString nString::WithExtension(const char* suffix) const
{
    nString copy(*this);
    copy.ReplaceExtension(suffix);
    return copy;
}

nString nString::GetNormalizedPath() const
{
    nString copy(*this);
    copy.NormalizePath();
    return copy;
}

nString nString::GetExtension() const
{
    return GetFileExtension(m_text);
}

nAutoArray<uint16_t> nString::ToUTF16() const
{
    nAutoArray<uint16_t> units(MemCategoryGeneral);
    if (!m_text)
        return units;
    uint32_t codePoints = 0;
    // The first pass counts code points with the same decoder, so the array is sized for them plus
    // a terminating 0.
    for (const char* at = m_text; *at; ++codePoints)
    {
        uint32_t ignored;
        at += Utf8DecodeChar(at, &ignored);
    }
    // If the resize fails, the array is returned in whatever state Resize left it.
    if (!units.Resize(codePoints + 1))
        return units;
    uint32_t i = 0;
    for (const char* at = m_text; *at; ++i)
    {
        uint32_t code = 0;
        at += Utf8DecodeChar(at, &code);
        *units.At(i) = static_cast<uint16_t>(code);
    }
    *units.At(i) = 0;
    return units;
}

nString operator+(const nString& left, const char* right)
{
    nString result(left);
    result += right;
    return result;
}

nString operator+(const nString& left, const nString& right)
{
    nString result(left);
    result += right;
    return result;
}

namespace
{
bool IsContinuation(unsigned char byte)
{
    return (byte & 0xC0) == 0x80;
}

// The length of the well-formed sequence at bytes with its code point, or 0: a lead byte, the
// continuation bytes it asks for, and no overlong form, surrogate or code point above U+10FFFF.
// A terminator is no continuation byte, so the walk stops there.
int DecodeWellFormed(const unsigned char* bytes, uint32_t& code)
{
    // Lead bytes C0 and C1 could only start overlong two-byte forms, and F5 to FF would exceed
    // U+10FFFF, so they fall into the else branch and give 0.
    const unsigned char lead = bytes[0];
    int length = 0;
    uint32_t lowest = 0;
    if (lead >= 0xC2 && lead <= 0xDF)
    {
        length = 2;
        code = lead & 0x1F;
        lowest = 0x80;
    }
    else if (lead >= 0xE0 && lead <= 0xEF)
    {
        length = 3;
        code = lead & 0x0F;
        lowest = 0x800;
    }
    else if (lead >= 0xF0 && lead <= 0xF4)
    {
        length = 4;
        code = lead & 0x07;
        lowest = 0x10000;
    }
    else
        return 0;
    for (int i = 1; i < length; ++i)
    {
        if (!IsContinuation(bytes[i]))
            return 0;
        code = code << 6 | (bytes[i] & 0x3F);
    }
    // The lowest check rejects overlong forms, such as E0 80 80, which decodes to 0 and is below
    // 0x800. ED A0 80 decodes to 0xD800 and is rejected as a surrogate.
    const bool surrogate = code >= 0xD800 && code <= 0xDFFF;
    return code >= lowest && code <= 0x10FFFF && !surrogate ? length : 0;
}
} // namespace

// Text written by editors that save Latin-1 holds bytes that start no valid sequence ("\xE9" for
// an e with an acute accent): each such byte is one character of its own, so it cannot swallow
// the letters after it.
int Utf8SequenceLength(const char* utf8)
{
    uint32_t code = 0;
    return Utf8DecodeChar(utf8, &code);
}

int Utf8DecodeChar(const char* utf8, uint32_t* utf32)
{
    assert(utf8 && "utf8");
    assert(utf32 && "utf32");
    if (!utf8 || !utf32)
        return 0;
    const unsigned char* bytes = reinterpret_cast<const unsigned char*>(utf8);
    *utf32 = bytes[0];
    if (bytes[0] < 0x80)
        return 1;
    const int length = DecodeWellFormed(bytes, *utf32);
    if (length != 0)
        return length;
    *utf32 = bytes[0];
    return 1;
}

int StringToInt(const char* text, const char* end)
{
    if (!text)
        return 0;
    if (!end)
        end = text + std::strlen(text);
    const char* at = text;
    // Only a leading '-' is read as a sign; a '+' or a space stops the scan at once and gives 0.
    // Reading stops at the first non-digit or at end.
    const bool negative = at < end && *at == '-';
    if (negative)
        ++at;
    // The limit for negatives is 2147483648, so "-2147483648" reads exactly; larger magnitudes
    // saturate, and "99999999999" gives 2147483647 with a log line.
    const int64_t limit = negative ? -int64_t(INT32_MIN) : INT32_MAX;
    int64_t value = 0;
    bool saturated = false;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
    {
        value = value * 10 + (*at - '0');
        if (value > limit)
        {
            value = limit;
            saturated = true;
        }
    }
    const int result = static_cast<int>(negative ? -value : value);
    if (saturated)
        nLogHolder::Get() << "[*] Integer '" << nString(text, at) << "' is out of range, read as " << result
                          << ".\n";
    return result;
}

// Built in single precision as the stored numbers always were, so values read back unchanged.
double StringToFloat(const char* begin, const char* end, bool acceptComma)
{
    if (!begin)
        return 0.0;
    if (!end)
        end = begin + std::strlen(begin);
    const char* at = begin;
    if (at >= end)
        return 0.0;
    float sign = 1.0f;
    if (*at == '-')
    {
        sign = -1.0f;
        ++at;
    }
    float integer = 0.0f;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        integer = integer * 10.0f + static_cast<float>(*at - '0');
    // Unless a '.', an accepted ',' or a lowercase 'e' follows the digits, the integer part is the
    // result; "1E5" gives 1 because 'E' is not recognised.
    if (at == end || !(*at == '.' || (acceptComma && *at == ',') || *at == 'e'))
        return static_cast<double>(integer * sign);

    float mantissa = integer;
    if (*at != 'e')
    {
        ++at;
        float numerator = 0.0f;
        float power = 1.0f;
        for (; at < end && *at >= '0' && *at <= '9'; ++at)
        {
            if (power < 1e30f) // further digits are below float precision
            {
                numerator = numerator * 10.0f + static_cast<float>(*at - '0');
                power *= 10.0f;
            }
        }
        mantissa = integer + numerator / power;
        if (at == end || *at != 'e')
            return static_cast<double>(mantissa * sign);
    }

    ++at;
    if (at == end)
        return static_cast<double>(mantissa * sign);
    bool negativeExponent = false;
    // Any non-digit after 'e' is skipped as a sign, and only '-' makes the exponent negative. A
    // missing exponent returns the mantissa, so "2e" gives 2.
    if (*at < '0' || *at > '9')
    {
        negativeExponent = *at == '-';
        ++at;
    }
    if (at == end || *at < '0' || *at > '9')
        return static_cast<double>(mantissa * sign);
    int exponent = 0;
    for (; at < end && *at >= '0' && *at <= '9'; ++at)
        if (exponent < 1000)
            exponent = exponent * 10 + (*at - '0');
    // A zero mantissa returns early, because 0 times an infinite power would give NaN.
    if (mantissa == 0.0f)
        return static_cast<double>(0.0f * sign);
    float power = 1.0f;
    // The loop stops once the power is infinite, so a negative exponent then gives 0 and a
    // positive one infinity. For "1.5e2" the mantissa is 1.5 and the power 100, giving 150.
    for (int i = 0; i < exponent && !std::isinf(power); ++i)
        power *= 10.0f;
    float value = negativeExponent ? mantissa / power : mantissa * power;
    return static_cast<double>(value * sign);
}

uint32_t StringToHex(const char* text)
{
    if (!text)
        return 0;
    char digits[9];
    int count = 0;
    // Reads at most the first eight characters, lowered to ASCII lower case.
    while (count < 8 && text[count])
    {
        digits[count] = AsciiLower(text[count]);
        ++count;
    }
    digits[count] = '\0';
    const char* at = digits;
    // Digits start after the first 'x' or 'h', if there is one: "0x1F" reads "1f" and gives 31.
    for (int i = 0; i < count; ++i)
        if (digits[i] == 'x' || digits[i] == 'h')
        {
            at = digits + i + 1;
            break;
        }
    uint32_t value = 0;
    for (; *at; ++at)
    {
        uint32_t digit = 0;
        if (*at >= '0' && *at <= '9')
            digit = static_cast<uint32_t>(*at - '0');
        else if (*at >= 'a' && *at <= 'f')
            digit = static_cast<uint32_t>(*at - 'a' + 10);
        value = value * 16u + digit;
    }
    return value;
}

const char* StringFindChar(const char* text, char c, const char* limit)
{
    if (!text)
        return nullptr;
    // Stops at the first c, the terminator or limit, whichever comes first. It returns the
    // terminator, not null, when c is absent, and a null limit never stops it.
    while (*text && *text != c && text != limit)
        ++text;
    return text;
}

void PathStripFilename(char* path)
{
    if (!path)
        return;
    char* cut = nullptr;
    // Cuts after the last '/', '\\' or ':' and keeps that character: "dir/file.txt" gives "dir/",
    // "C:file" gives "C:", and a bare name becomes empty.
    for (char* at = path; *at; ++at)
        if (*at == ':' || IsPathSeparator(*at))
            cut = at + 1;
    if (cut)
        *cut = '\0';
    else
        *path = '\0';
}

// Cuts at the last '.' only when it belongs to the file name, so a name without extension
// keeps its last path component.
void PathRemoveExtension(char* path)
{
    if (!path)
        return;
    char* dot = nullptr;
    for (char* at = path; *at; ++at)
    {
        // "a/b.tar.gz" gives "a/b.tar", while the dot in "a.b/c" is discarded at the '/'.
        if (*at == '.')
            dot = at;
        else if (*at == ':' || IsPathSeparator(*at))
            dot = nullptr;
    }
    if (dot)
        *dot = '\0';
}

void PathRemoveDirectory(char* path)
{
    if (!path)
        return;
    char* name = path;
    // Only '/' and '\\' count here, not ':', so "a/b/c.txt" becomes "c.txt"; memmove is used
    // because source and target overlap.
    for (char* at = path; *at; ++at)
        if (IsPathSeparator(*at))
            name = at + 1;
    if (name != path)
        std::memmove(path, name, std::strlen(name) + 1);
}

void PathToBaseName(char* path)
{
    PathRemoveDirectory(path);
    PathRemoveExtension(path);
}

nString GetFileExtension(const char* path)
{
    if (!path)
        return nString();
    // Returns the text after the last '.' anywhere in the path, without the dot, or an empty
    // string when there is none.
    const char* dot = std::strrchr(path, '.');
    return dot ? nString(dot + 1) : nString();
}
