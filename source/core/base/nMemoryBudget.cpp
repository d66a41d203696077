#include "core/base/nMemoryBudget.h"

#include "core/base/nLog.h"
#include "platform/nstring/nString.h"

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
nString nMemoryBudget::RefusalLine(size_t bytes, const char* file, const char* what) const
{
    const size_t used = GetUsed();
    const size_t excess = bytes > m_limit - used ? bytes - (m_limit - used) : 1;
    const size_t megabytes = (excess + (size_t(1) << 20) - 1) >> 20;
    return nString::Format("[!] '%s' asks for %u MiB more than the run's %u GiB budget allows: %s refused.\n",
                           file ? file : "", unsigned(megabytes), unsigned(m_limit >> 30), what ? what : "it");
}

void nMemoryBudget::LogRefusal(size_t bytes, const char* file, const char* what) const
{
    nLogHolder::Get() << RefusalLine(bytes, file, what).GetText();
}

nMemoryBudget::Gatherer* nMemoryBudget::SetGatherer(Gatherer* gatherer)
{
    m_gathererThread.store(std::this_thread::get_id());
    return m_gatherer.exchange(gatherer);
}

void nMemoryBudget::SayRefusal(const nString& key, const nString& line) const
{
    Gatherer* gatherer = m_gatherer.load();
    if (gatherer && m_gathererThread.load() == std::this_thread::get_id() && gatherer->Gather(key, line))
        return;
    nLogHolder::Get() << line.GetText(); // a text piece ends the log's line at its newline
}

void nMemoryBudget::Reset()
{
    m_used.store(0, std::memory_order_relaxed);
    m_peak.store(0, std::memory_order_relaxed);
}
