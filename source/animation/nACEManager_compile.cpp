/*
 * Compiles a command-list text into a unit's command list. Each command is a defined name, a
 * duration and comma-separated parameters, ended by '+' or ';'. A ';' also appends a barrier entry
 * after the command. The list is reset first and started only when the whole text parses; any
 * error logs a message, placed by Fail, and returns -1.
 */
#include "animation/nACEManager.h"

#include "animation/nACEDefine.h"
#include "animation/nACEUnit.h"
#include "core/base/nLog.h"
#include "platform/nstring/nString.h"

#include <cstring>

namespace
{
// Durations below this, including the 0 an unreadable token reads as, are raised to it.
constexpr float kMinimumDuration = 0.001f;

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// Skips blanks, line comments and block comments; an unclosed block comment runs to the end.
const char* SkipBlanks(const char* p)
{
    for (;;)
    {
        if (IsBlank(*p))
            ++p;
        else if (p[0] == '/' && p[1] == '/')
        {
            while (*p && *p != '\n')
                ++p;
        }
        else if (p[0] == '/' && p[1] == '*')
        {
            const char* close = std::strstr(p + 2, "*/");
            // An unclosed block comment jumps to the terminating NUL, which ends the caller's
            // loop.
            p = close ? close + 2 : p + std::strlen(p);
        }
        else
            return p;
    }
}

// Names and durations also end at '-', so a negative duration is refused; parameters may be negative.
const char* TokenEnd(const char* p, bool endsAtMinus)
{
    // For example, in "walk 1.5,2" the name token is "walk", and a '/' starting a comment also
    // ends a token.
    while (*p && !IsBlank(*p) && !std::strchr("/*+=;:,<>()\"", *p) && !(endsAtMinus && *p == '-'))
        ++p;
    return p;
}

// A decimal number with an optional leading '-', fraction and exponent; reading stops at the first
// other character, and a token without a leading number reads as 0. Never depends on the locale.
float ReadNumber(const char* begin, const char* end)
{
    const char* p = begin;
    if (p < end && *p == '-')
        ++p;
    const char* digits = p;
    while (p < end && *p >= '0' && *p <= '9')
        ++p;
    if (p < end && *p == '.')
    {
        ++p;
        while (p < end && *p >= '0' && *p <= '9')
            ++p;
    }
    // A lone "-", "." or "-." has no digits and reads as 0.
    if (p == digits || (p == digits + 1 && *digits == '.'))
        return 0.0f;
    // The exponent is taken only when a digit follows, so "2e" or "2e+" reads as 2.
    if (p < end && (*p == 'e' || *p == 'E'))
    {
        const char* exponent = p + 1;
        if (exponent < end && (*exponent == '-' || *exponent == '+'))
            ++exponent;
        if (exponent < end && *exponent >= '0' && *exponent <= '9')
        {
            p = exponent;
            while (p < end && *p >= '0' && *p <= '9')
                ++p;
        }
    }
    // Only the scanned prefix is converted: "1.5x" reads as 1.5.
    return static_cast<float>(StringToFloat(begin, p));
}

// Ends the error's line and places the error: where the compiler stood in the text.
int32_t Fail(nLog& log, const char* text, const char* at, const nString& owner)
{
    // The caller streamed its message without a newline before Fail ran; this ends that line.
    log << "\n";
    log << "[!] In the command list";
    if (!owner.IsEmpty())
        log << " of " << owner;
    log << ", at character " << static_cast<uint32_t>(at - text) << (*at ? "" : " (its end)") << ".\n";
    return -1;
}
} // namespace

int32_t nACEManager::CompileCommandList(const char* text, nACEUnit* unit) const
{
    nLog& log = nLogHolder::Get();
    if (!text)
    {
        log << "[!] Cannot load a null command list.\n";
        return -1;
    }
    // The list is emptied first, so a recompiled unit does not keep its earlier entries.
    unit->ResetCommandList();
    nList<nACECommand>& commands = unit->GetCommandList();
    const nString owner = unit->GetCommandListOwner();

    const char* p = SkipBlanks(text);
    while (*p)
    {
        const char* commandStart = p;
        auto* node = commands.PushBack(nACECommand{});
        if (!node)
            return -1;
        nACECommand& command = node->value;

        const char* nameEnd = TokenEnd(p, true);
        nString name(p, nameEnd);
        const nACEDefine* define = FindDefine(name);
        if (!define)
            return Fail(log << "[!] Undefined ACE command '" << name << "'.", text, p, owner);
        command.code = define->GetCode();

        p = SkipBlanks(nameEnd);
        if (!*p)
            return Fail(log << "[!] No duration for ACE command '" << name << "'.", text, p, owner);
        const char* durationEnd = TokenEnd(p, true);
        float duration = ReadNumber(p, durationEnd);
        // A negative duration never gets here: its token ends at once at '-', which then fails as
        // a missing ','.
        command.duration = duration < kMinimumDuration ? kMinimumDuration : duration;
        command.remaining = command.duration;

        p = SkipBlanks(durationEnd);
        uint32_t parameterCount = 0;
        char terminator = 0;
        while (*p)
        {
            if (*p == '+' || *p == ';')
            {
                terminator = *p;
                break;
            }
            // The check runs before each ',' is read, so a comma past the maximum number of
            // parameters fails.
            if (parameterCount == nACECommand::MaxParameters)
                return Fail(log << "[!] ACE compiled with " << static_cast<int>(nACECommand::MaxParameters)
                                << " command parameter(s) maximum.", text, p, owner);
            if (*p != ',')
                return Fail(log << "[!] Expected ',' in ACE list declaration.", text, p, owner);
            p = SkipBlanks(p + 1);
            if (!*p)
                return Fail(log << "[!] Expected ACE command parameter following ','.", text, p, owner);
            const char* parameterEnd = TokenEnd(p, false);
            command.parameters[parameterCount++] = ReadNumber(p, parameterEnd);
            p = SkipBlanks(parameterEnd);
        }
        // Text that ends without '+' or ';' is refused, with the error placed at its end.
        if (!terminator)
            return Fail(log << "[!] Mangled ACE command list.", text, p, owner);
        // The count error is placed at the command's start, not where the parser stopped.
        if (parameterCount != define->GetParameterCount())
            return Fail(log << "[!] ACE command '" << name << "' takes "
                            << static_cast<int>(define->GetParameterCount()) << " parameter(s), found "
                            << static_cast<int>(parameterCount) << ".", text, commandStart, owner);
        if (terminator == ';')
        {
            nACECommand barrier;
            barrier.code = ACECommandBarrier;
            if (!commands.PushBack(barrier))
                return -1;
        }
        // p + 1 steps past the '+' or ';' terminator.
        p = SkipBlanks(p + 1);
    }
    unit->StartCommandList();
    // The count includes barriers: "a 1;b 2+c 3;", with commands that take no parameters, gives a,
    // barrier, b, c, barrier, so 5.
    return static_cast<int32_t>(commands.GetCount());
}
