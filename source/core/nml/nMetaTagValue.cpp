/*
 * Implements the tagged value: m_type selects the live member of m_scalar, m_size goes with a
 * Binary block, and m_text holds a String or a number's cut token. Every setter runs Clear first,
 * which frees a Binary block with the size it was allocated with, so the kind changes only after
 * the old payload is gone. Real, Bool and Integer convert into one another, with a Real turned
 * into an integer through TruncateToInt. String and Binary answer only to their own kind, and the
 * comparisons mix kinds in the same narrow way.
 */
#include "core/nml/nMetaTagValue.h"

#include "core/base/nMemory.h"

#include <cmath>
#include <cstring>
#include <new>
#include <utility>

// The members start from their defaults (None, zero), so the Clear that assignment runs finds no
// payload to free.
nMetaTagValue::nMetaTagValue(const nMetaTagValue& other)
{
    *this = other;
}

nMetaTagValue::~nMetaTagValue()
{
    Clear();
}

nMetaTagValue& nMetaTagValue::operator=(const nMetaTagValue& other)
{
    // Self-assignment must return at once: the setter's Clear would otherwise empty the very text
    // or block it is about to copy.
    if (this == &other)
        return *this;
    switch (other.m_type)
    {
    case TagTypeReal:
        SetFloat(other.m_scalar.real);
        // The cut token is copied after SetFloat because that setter's Clear has just emptied
        // m_text.
        m_text = other.m_text;
        break;
    case TagTypeBool:
        SetBool(other.m_scalar.boolean);
        break;
    case TagTypeInteger:
        SetInt(other.m_scalar.integer);
        m_text = other.m_text;
        break;
    case TagTypeString:
        SetString(other.m_text.GetText());
        break;
    case TagTypeBinary:
        // A fresh block is allocated and filled; if it cannot be allocated, this value is left
        // None.
        SetBinary(other.m_scalar.binary, other.m_size);
        break;
    default:
        Clear();
        break;
    }
    return *this;
}

void nMetaTagValue::SetFloat(float value)
{
    Clear();
    m_scalar.real = value;
    m_type = TagTypeReal;
}

void nMetaTagValue::SetBool(bool value)
{
    Clear();
    m_scalar.boolean = value;
    m_type = TagTypeBool;
}

void nMetaTagValue::SetInt(int32_t value)
{
    Clear();
    m_scalar.integer = value;
    m_type = TagTypeInteger;
}

void nMetaTagValue::SetString(const char* text)
{
    Clear();
    m_text = text;
    m_type = TagTypeString;
}

void nMetaTagValue::SetString(nString&& text)
{
    Clear();
    m_text = std::move(text);
    m_type = TagTypeString;
}

void nMetaTagValue::SetBinary(const void* data, uint32_t size)
{
    // AllocateBinary has already cleared the old payload and set the type and size, so only the
    // bytes are left to copy; a zero size copies nothing.
    uint8_t* copy = AllocateBinary(size);
    if (copy && size)
        std::memcpy(copy, data, size);
}

uint8_t* nMetaTagValue::AllocateBinary(uint32_t size)
{
    Clear();
    // The type and size are set only after the block exists, so a failed allocation leaves the
    // value None, as Clear left it.
    auto* bytes = static_cast<uint8_t*>(MemAllocateBlock(size));
    if (!bytes)
        return nullptr;
    m_scalar.binary = bytes;
    m_size = size;
    m_type = TagTypeBinary;
    return bytes;
}

void nMetaTagValue::SetCutToken(const char* begin, const char* end)
{
    // Other kinds ignore the token. It must be set after SetFloat or SetInt, because those setters
    // clear it.
    if (m_type == TagTypeReal || m_type == TagTypeInteger)
        m_text = nString(begin, end);
}

nString nMetaTagValue::GetCutToken() const
{
    return m_type == TagTypeReal || m_type == TagTypeInteger ? m_text : nString();
}

void nMetaTagValue::Clear()
{
    if (m_type == TagTypeBinary)
        MemFreeBlock(m_scalar.binary, m_size);
    m_text.Clear();
    m_scalar = {};
    m_size = 0;
    m_type = TagTypeNone;
}

bool nMetaTagValue::GetFloat(float& out) const
{
    switch (m_type)
    {
    case TagTypeReal:
        out = m_scalar.real;
        return true;
    case TagTypeBool:
        out = m_scalar.boolean ? 1.0f : 0.0f;
        return true;
    case TagTypeInteger:
        out = static_cast<float>(m_scalar.integer);
        return true;
    default:
        return false;
    }
}

// Truncation toward zero, saturated so that a NaN or an out-of-range Real cannot make the
// conversion undefined.
static int32_t TruncateToInt(float value)
{
    // NaN gives 0. 2147483648.0f is two to the 31st, the first float above INT32_MAX, so anything
    // from there up saturates; -2147483648.0f is exactly INT32_MIN. For example, 3.9f gives 3,
    // -3.9f gives -3 and 1e10f gives INT32_MAX.
    if (std::isnan(value))
        return 0;
    if (value >= 2147483648.0f)
        return INT32_MAX;
    if (value <= -2147483648.0f)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

bool nMetaTagValue::operator==(const nMetaTagValue& other) const
{
    // Integer 3 against Real 3.7 compares 3 with the truncated 3 and is equal; Real 3.7 against
    // Integer 3 compares 3.7 with 3.0 and is not.
    if (m_type == TagTypeInteger && other.m_type == TagTypeReal)
        return m_scalar.integer == TruncateToInt(other.m_scalar.real);
    if (m_type == TagTypeReal && other.m_type == TagTypeInteger)
        return m_scalar.real == static_cast<float>(other.m_scalar.integer);
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case TagTypeReal:
        return m_scalar.real == other.m_scalar.real;
    case TagTypeBool:
        return m_scalar.boolean == other.m_scalar.boolean;
    case TagTypeInteger:
        return m_scalar.integer == other.m_scalar.integer;
    case TagTypeString:
        return m_text == other.m_text;
    default:
        return false;
    }
}

bool nMetaTagValue::operator<(const nMetaTagValue& other) const
{
    // Only Integer against Real mixes here: Integer 2 is less than Real 3.5 (truncated to 3),
    // while Real 2.5 against Integer 3 reaches the type check and is not less.
    if (m_type == TagTypeInteger && other.m_type == TagTypeReal)
        return m_scalar.integer < TruncateToInt(other.m_scalar.real);
    if (m_type != other.m_type)
        return false;
    switch (m_type)
    {
    case TagTypeReal:
        return m_scalar.real < other.m_scalar.real;
    case TagTypeBool:
        // False sorts before true; equal Bools are not less.
        return !m_scalar.boolean && other.m_scalar.boolean;
    case TagTypeInteger:
        return m_scalar.integer < other.m_scalar.integer;
    default:
        return false;
    }
}

bool nMetaTagValue::GetInt(int32_t& out) const
{
    switch (m_type)
    {
    case TagTypeReal:
        // 2.9 gives 2, -2.9 gives -2 and NaN gives 0, never undefined behaviour.
        out = TruncateToInt(m_scalar.real);
        return true;
    case TagTypeBool:
        out = m_scalar.boolean ? 1 : 0;
        return true;
    case TagTypeInteger:
        out = m_scalar.integer;
        return true;
    default:
        return false;
    }
}

bool nMetaTagValue::GetBool(bool& out) const
{
    switch (m_type)
    {
    case TagTypeReal:
        out = m_scalar.real != 0.0f; // a NaN is true
        return true;
    case TagTypeBool:
        out = m_scalar.boolean;
        return true;
    case TagTypeInteger:
        out = m_scalar.integer != 0;
        return true;
    default:
        return false;
    }
}

bool nMetaTagValue::GetString(nString& out) const
{
    if (m_type != TagTypeString)
        return false;
    out = m_text;
    return true;
}

bool nMetaTagValue::GetBinary(uint8_t*& data, uint32_t& size) const
{
    if (m_type != TagTypeBinary)
        return false;
    // At least one byte is allocated, so an empty Binary still hands back a block along with size
    // 0.
    uint8_t* copy = new (std::nothrow) uint8_t[m_size ? m_size : 1];
    if (!copy)
        return false;
    if (m_size)
        std::memcpy(copy, m_scalar.binary, m_size);
    data = copy;
    size = m_size;
    return true;
}
