/*
 * Buffers log output into one pending line and writes it out whole. Each operator<< formats its
 * piece and then takes the log's mutex to append it through Append. Text that holds a newline
 * calls EmitLine, which gives the line a level from its prefix and passes it to the virtual Output
 * only if that level shares a bit with the mask. nLogHolder hands out the installed log, or else a
 * default one. nLogErrorsOnly narrows the mask of the log in use for its lifetime.
 */
#include "core/base/nLog.h"

#include "platform/nMutex.h"
#include "platform/nstring/nString.h"

#include <atomic>
#include <charconv>
#include <cstdio>
#include <cstring>

nLog::nLog() : m_mutex(new nMutex())
{
    // Starts with an empty string, so a line emitted before any append reads as empty.
    m_line[0] = '\0';
}

nLog::~nLog()
{
    delete m_mutex;
}

void nLog::Output(const char* line, uint8_t)
{
    // Ignores the level and writes the finished line to stdout. The flush makes each line visible
    // at once rather than when the buffer fills.
    std::fwrite(line, 1, std::strlen(line), stdout);
    std::fflush(stdout);
}

void nLog::SetMask(uint8_t mask)
{
    m_mutex->Lock();
    m_mask = mask;
    m_mutex->Unlock();
}

uint8_t nLog::GetMask() const
{
    m_mutex->Lock();
    uint8_t mask = m_mask;
    m_mutex->Unlock();
    return mask;
}

void nLog::ClearLine()
{
    m_mutex->Lock();
    m_length = 0;
    m_cut = false;
    m_line[0] = '\0';
    m_mutex->Unlock();
}

// A static method that needs no lock. It reads only the three-character prefix. For example, "[!]
// x" gives LogLevelError | LogLevelStandard = 9, while "[x" or an unknown letter gives
// LogLevelStandard only.
uint8_t nLog::GetLineLevel(const char* line)
{
    if (!line || line[0] != '[' || line[1] == '\0' || line[2] != ']')
        return LogLevelStandard;
    switch (line[1])
    {
    case '!':
        return LogLevelError | LogLevelStandard;
    case '*':
        return LogLevelWarning | LogLevelStandard;
    case 'H':
        return LogLevelHeader | LogLevelStandard;
    case 'S':
        return LogLevelScript | LogLevelStandard;
    default:
        return LogLevelStandard;
    }
}

// Called with the mutex held.
void nLog::Append(const char* piece, uint32_t length)
{
    // m_length never passes LineCapacity, so room is never negative. Text beyond the room is
    // dropped, and m_cut records the loss.
    uint32_t room = LineCapacity - m_length;
    if (length > room)
    {
        length = room;
        m_cut = true;
    }
    std::memcpy(m_line + m_length, piece, length);
    m_length += length;
    m_line[m_length] = '\0';
}

// Called with the mutex held. A line cut at the capacity lost its newline; it gets one back so
// the next line does not run on after it.
void nLog::EmitLine()
{
    if (m_length > 0)
    {
        // The array holds LineCapacity + 2 chars. A cut line of 4095 chars therefore takes the
        // newline at index 4095 and the terminator at 4096.
        if (m_cut && m_line[m_length - 1] != '\n')
        {
            m_line[m_length] = '\n';
            m_line[m_length + 1] = '\0';
        }
        uint8_t level = GetLineLevel(m_line);
        // With a mask of LogLevelError (8), a "[!]" line (9) is written, but a plain line (1) is
        // dropped and only its buffer is reset.
        if (level & m_mask)
            Output(m_line, level);
    }
    // The line is reset even when it was not written, so the next piece starts a fresh line.
    m_length = 0;
    m_cut = false;
    m_line[0] = '\0';
}

void nLog::AppendNumber(int64_t value)
{
    char digits[24];
    // Formats before locking, so the mutex is held only for the copy. The longest int64_t text is
    // 20 chars, which fits in 24, and the result is not null-terminated, so its length comes from
    // result.ptr.
    auto result = std::to_chars(digits, digits + sizeof(digits), value);
    m_mutex->Lock();
    Append(digits, static_cast<uint32_t>(result.ptr - digits));
    m_mutex->Unlock();
}

// Everything the piece holds belongs to the line it finishes, even text after its newline.
nLog& nLog::operator<<(const char* text)
{
    if (!text)
        return *this;
    size_t length = std::strlen(text);
    m_mutex->Lock();
    // A piece longer than the whole line is passed as one more than the capacity. Append clamps it
    // to the room left and marks the line as cut.
    Append(text, length > LineCapacity ? LineCapacity + 1 : static_cast<uint32_t>(length));
    if (std::memchr(text, '\n', length))
        EmitLine();
    m_mutex->Unlock();
    return *this;
}

nLog& nLog::operator<<(const nString& text)
{
    // An nString piece never finishes the line, even when it holds a newline. Only a const char*
    // piece calls EmitLine.
    if (text.GetText())
    {
        m_mutex->Lock();
        Append(text.GetText(), text.GetLength());
        m_mutex->Unlock();
    }
    return *this;
}

nLog& nLog::operator<<(char value)
{
    // A char is written as its number, so 'A' appears as 65.
    AppendNumber(value);
    return *this;
}

nLog& nLog::operator<<(short value)
{
    AppendNumber(value);
    return *this;
}

nLog& nLog::operator<<(int value)
{
    AppendNumber(value);
    return *this;
}

nLog& nLog::operator<<(unsigned char value)
{
    AppendNumber(value);
    return *this;
}

nLog& nLog::operator<<(unsigned short value)
{
    AppendNumber(value);
    return *this;
}

// Unsigned: counts and sizes of 2^31 and more would read as negative.
nLog& nLog::operator<<(unsigned int value)
{
    AppendNumber(value);
    return *this;
}

nLog& nLog::operator<<(float value)
{
    char digits[64];
    // Fixed notation with three decimals, so 1.5f is written as "1.500". If formatting fails,
    // nothing is appended.
    auto result = std::to_chars(digits, digits + sizeof(digits), static_cast<double>(value),
                                std::chars_format::fixed, 3);
    uint32_t length = result.ec == std::errc() ? static_cast<uint32_t>(result.ptr - digits) : 0;
    m_mutex->Lock();
    Append(digits, length);
    m_mutex->Unlock();
    return *this;
}

nLog& nLog::operator<<(bool value)
{
    m_mutex->Lock();
    if (value)
        Append("True", 4);
    else
        Append("False", 5);
    m_mutex->Unlock();
    return *this;
}

namespace
{
std::atomic<nLog*> installedLog{nullptr};

// Never destroyed, so static destructors can still log at exit.
nLog& DefaultLog()
{
    // Made on first use by any call to Get that finds no installed log.
    static nLog* const log = new nLog();
    return *log;
}
} // namespace

nLog& nLogHolder::Get()
{
    // The acquire load pairs with the release store in Set, so a reader sees a log that was fully
    // built before it was installed. An installed null falls back to the default log.
    nLog* log = installedLog.load(std::memory_order_acquire);
    return log ? *log : DefaultLog();
}

void nLogHolder::Set(nLog* log)
{
    installedLog.store(log, std::memory_order_release);
}

nLogErrorsOnly::nLogErrorsOnly() : m_mask(nLogHolder::Get().GetMask())
{
    nLogHolder::Get().SetMask(m_mask & LogLevelError);
}

nLogErrorsOnly::~nLogErrorsOnly()
{
    // Restores the mask saved at construction, whatever was set while this object lived.
    nLogHolder::Get().SetMask(m_mask);
}
