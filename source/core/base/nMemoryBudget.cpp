#include "core/base/nMemoryBudget.h"

#include "core/base/nLog.h"

nMemoryBudget& nMemoryBudget::Run()
{
    static nMemoryBudget budget(RunLimitBytes);
    return budget;
}

// Pictures may be decoded on a loading thread while the main thread makes items: the counts are
// atomic, and a grant is taken whole or not at all.
bool nMemoryBudget::Reserve(size_t bytes)
{
    if (bytes == 0)
        return true;
    size_t used = m_used.load(std::memory_order_relaxed);
    do
    {
        if (bytes > m_limit - used)
            return false;
    } while (!m_used.compare_exchange_weak(used, used + bytes, std::memory_order_relaxed));
    size_t peak = m_peak.load(std::memory_order_relaxed);
    while (used + bytes > peak && !m_peak.compare_exchange_weak(peak, used + bytes, std::memory_order_relaxed))
    {
    }
    return true;
}

void nMemoryBudget::Release(size_t bytes)
{
    if (bytes == 0)
        return;
    size_t used = m_used.load(std::memory_order_relaxed);
    while (!m_used.compare_exchange_weak(used, bytes < used ? used - bytes : 0, std::memory_order_relaxed))
    {
    }
}

bool nMemoryBudget::Admits(size_t bytes) const
{
    return bytes <= m_limit - GetUsed();
}

// The excess in whole megabytes, rounded up: a refusal never reads as asking for 0 more.
void nMemoryBudget::LogRefusal(size_t bytes, const char* file, const char* what) const
{
    const size_t used = GetUsed();
    const size_t excess = bytes > m_limit - used ? bytes - (m_limit - used) : 1;
    const size_t megabytes = (excess + (size_t(1) << 20) - 1) >> 20;
    nLogHolder::Get() << "[!] '" << (file ? file : "") << "' asks for " << unsigned(megabytes)
                      << " MiB more than the run's " << unsigned(m_limit >> 30) << " GiB budget allows: "
                      << (what ? what : "it") << " refused.\n";
}

void nMemoryBudget::Reset()
{
    m_used.store(0, std::memory_order_relaxed);
    m_peak.store(0, std::memory_order_relaxed);
}
