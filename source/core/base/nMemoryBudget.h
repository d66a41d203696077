#pragma once

#include <atomic>
#include <cstddef>
#include <thread>

class nString;

// What content numbers can make the engine allocate (window caches, particle pools, the pixels of
// pictures and textures, terrain heights, the items that instancing makes) draws from one budget
// of the run, so that a small file may be refused but never claims the machine: each holder
// reserves what it allocates and releases it when it lets go. The run's budget is the one object
// of Run().
class nMemoryBudget
{
public:
    static constexpr size_t RunLimitBytes = size_t(2048) << 20;

    // The run's budget, made on first use; tests reset it.
    static nMemoryBudget& Run();

    nMemoryBudget(const nMemoryBudget&) = delete;
    nMemoryBudget& operator=(const nMemoryBudget&) = delete;

    // False, taking nothing, when the bytes would pass the limit.
    bool Reserve(size_t bytes);
    void Release(size_t bytes);
    // Whether the bytes would be granted now; nothing is taken.
    bool Admits(size_t bytes) const;
    // One refusal line that names the file and what goes without: "the picture", "an instanced item".
    nString RefusalLine(size_t bytes, const char* file, const char* what) const;
    void LogRefusal(size_t bytes, const char* file, const char* what) const;

    // Takes the refusal lines of one thread while a load runs, so that the load can say the
    // refusals its copies of one template repeat once, with a count.
    class Gatherer
    {
    public:
        virtual ~Gatherer() = default;
        // False leaves the line to the log. The key tells refusals apart where the line says a
        // figure that varies.
        virtual bool Gather(const nString& key, const nString& line) = 0;
    };
    // The gatherer of the calling thread's refusals from now on (null: none); answers the one before.
    Gatherer* SetGatherer(Gatherer* gatherer);
    // A refusal line, to the gatherer of the thread that says it, else to the log.
    void SayRefusal(const nString& key, const nString& line) const;

    size_t GetUsed() const { return m_used.load(std::memory_order_relaxed); }
    // The most bytes granted at once since the budget was made or reset.
    size_t GetPeak() const { return m_peak.load(std::memory_order_relaxed); }
    size_t GetLimit() const { return m_limit; }
    // Nothing granted and no peak: a test starts afresh. What holders still hold is forgotten.
    void Reset();

private:
    explicit nMemoryBudget(size_t limit) : m_limit(limit) {}

    const size_t m_limit;
    std::atomic<Gatherer*> m_gatherer{nullptr};
    std::atomic<std::thread::id> m_gathererThread{};
    std::atomic<size_t> m_used{0};
    std::atomic<size_t> m_peak{0};
};
