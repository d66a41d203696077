#include "core/nml/nSettingCheck.h"

#include "core/base/nLog.h"

#include <algorithm>
#include <cmath>

namespace
{
// Not-a-number equals itself here, so a NaN that stays is told once.
bool SameNumber(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}
} // namespace

template <typename Number> Number nSettingCheck::Refuse(Number value, Number used)
{
    const double refused = static_cast<double>(value);
    const double kept = static_cast<double>(used);
    if (m_refused && SameNumber(m_refusedValue, refused) && SameNumber(m_usedValue, kept))
        return used;
    m_refused = true;
    m_refusedValue = refused;
    m_usedValue = kept;
    nLogHolder::Get() << "[*] " << m_key << " " << value << " taken as " << used << ".\n";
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
    return Refuse(value, used);
}

int32_t nSettingCheck::Within(int32_t value, int32_t lowest, int32_t highest, int32_t fallback)
{
    if (value >= lowest && value <= highest)
    {
        Accept();
        return value;
    }
    return Refuse(value, fallback);
}

float nSettingCheck::Finite(float value, float fallback)
{
    if (std::isfinite(value))
    {
        Accept();
        return value;
    }
    return Refuse(value, fallback);
}

float nSettingCheck::Positive(float value, float fallback)
{
    if (std::isfinite(value) && value > 0.0f)
    {
        Accept();
        return value;
    }
    return Refuse(value, fallback);
}
