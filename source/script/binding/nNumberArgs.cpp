/*
 * Checks the numbers that natives read from script arguments against a rule. On refusal it writes
 * one "[*]" line naming the running native, the refused value as text and what the rule accepts,
 * then answers false so the native can leave its state as it was. The float and integer readers
 * share LogRefusedValue for that line. The plural readers call the single ones in order and stop
 * at the first refusal, so slots before it may already hold accepted values. The vector and matrix
 * checks work on values already read and put every component in the line.
 */
#include "script/binding/nNumberArgs.h"

#include "core/base/nLog.h"
#include "core/math/nVector.h"
#include "platform/nstring/nString.h"
#include "script/binding/nScriptRegistrar.h"

#include <algorithm>
#include <cmath>

namespace
{
// Not a number has a sign bit that means nothing to a script: it is named "nan" either way.
nString NumberText(float value)
{
    // %g picks the shorter of fixed and exponent form, so 0.5 prints as "0.5" and 1e20 as "1e+20".
    return std::isnan(value) ? nString("nan") : nString::Format("%g", double(value));
}

// Chooses one of four phrasings by which bounds are finite. Positive (min 0, open above, aboveMin)
// gives "a finite number above 0", NotNegative gives "a finite number of at least 0", and
// AnyFinite gives "a finite number".
nString Describe(const nFloatRule& rule)
{
    const bool bounded = std::isfinite(rule.max);
    if (bounded && std::isfinite(rule.min))
        return rule.aboveMin ? nString::Format("above %g and at most %g", double(rule.min), double(rule.max))
                             : nString::Format("from %g to %g", double(rule.min), double(rule.max));
    if (std::isfinite(rule.min))
        return nString::Format(rule.aboveMin ? "a finite number above %g" : "a finite number of at least %g",
                               double(rule.min));
    if (bounded)
        return nString::Format("a finite number of at most %g", double(rule.max));
    return "a finite number";
}
} // namespace

bool nFloatRule::Accepts(float value) const
{
    // The finiteness test must come first. Under AnyFinite, infinity <= infinity is true, so only
    // isfinite refuses an infinite value, while NaN already fails every comparison.
    return std::isfinite(value) && (aboveMin ? value > min : value >= min) && value <= max;
}

bool GetFloatArg(const ScriptArgs& args, int32_t index, const nFloatRule& rule, float& value)
{
    // The out parameter is written only after acceptance, so on refusal the caller's variable
    // keeps the value it had.
    const float candidate = args.GetFloat(index);
    if (!rule.Accepts(candidate))
    {
        LogRefusedValue(args.GetVM(), NumberText(candidate).GetText(), Describe(rule).GetText());
        return false;
    }
    value = candidate;
    return true;
}

bool GetFloatArgs(const ScriptArgs& args, int32_t first, int32_t count, const nFloatRule& rule, float* values)
{
    // A count of zero or less reads nothing and answers true.
    for (int32_t offset = 0; offset < count; ++offset)
        if (!GetFloatArg(args, first + offset, rule, values[offset]))
            return false;
    return true;
}

bool GetIntegerArg(const ScriptArgs& args, int32_t index, const nIntegerRule& rule, int32_t& value)
{
    // Natives read these every frame: the value becomes text only when it is refused.
    const bool isInteger = args.GetType(index) == OT_INTEGER;
    // Both readings are taken because the argument's type decides which one is compared and which
    // one is logged.
    const int32_t integer = args.GetInt(index);
    const double number = args.GetFloat(index);
    // Computed in double so min - 1 and max + 1 cannot overflow int32. The open interval admits
    // exactly the floats that truncate into min..max: with 0..10, 10.9 and -0.9 pass (they become
    // 10 and 0), while 11.0 and -1.0 are refused. NaN fails both comparisons and is refused.
    const bool accepted = isInteger ? integer >= rule.min && integer <= rule.max
                                    : number > double(rule.min) - 1.0 && number < double(rule.max) + 1.0;
    if (!accepted)
    {
        // A float argument is shown through NumberText so that not a number prints as "nan".
        const nString text = isInteger ? nString::Format("%d", integer) : NumberText(float(number));
        LogRefusedValue(args.GetVM(), text.GetText(),
                        nString::Format("a number from %d to %d", rule.min, rule.max).GetText());
        return false;
    }
    value = integer;
    return true;
}

bool GetIntegerArgs(const ScriptArgs& args, int32_t first, int32_t count, const nIntegerRule& rule,
                    int32_t* values)
{
    for (int32_t offset = 0; offset < count; ++offset)
        if (!GetIntegerArg(args, first + offset, rule, values[offset]))
            return false;
    return true;
}

bool GetEnumArg(const ScriptArgs& args, int32_t index, int32_t first, int32_t last, int32_t& value)
{
    // A float argument counts only when it is a whole number: 2.5 names no code.
    const float number = args.GetFloat(index);
    const int32_t candidate = args.GetInt(index);
    // The truncated integer is compared back with the float reading: 2.5 reads as 2, and 2.0
    // differs from 2.5, so it is refused. NaN never compares equal, so it is refused too.
    if (!(float(candidate) == number && candidate >= first && candidate <= last))
    {
        // The value is shown from its float reading, whatever the argument's type.
        LogRefusedValue(args.GetVM(), NumberText(number).GetText(),
                        nString::Format("one of the codes %d to %d", first, last).GetText());
        return false;
    }
    value = candidate;
    return true;
}

namespace
{
// The line lists every value: the one that is not finite shows where it is.
bool AreFinite(const ScriptArgs& args, const float* values, int32_t count, const char* accepted)
{
    // The text is built only when a component fails. For (1, nan, 0, 1) the line shows "(1, nan,
    // 0, 1)".
    if (std::all_of(values, values + count, [](float value) { return std::isfinite(value); }))
        return true;
    nString text = "(";
    for (int32_t index = 0; index < count; ++index)
        text += (index ? ", " : "") + NumberText(values[index]);
    LogRefusedValue(args.GetVM(), (text + ")").GetText(), accepted);
    return false;
}
} // namespace

bool IsFiniteVector(const ScriptArgs& args, const nVector& value)
{
    // w is checked along with x, y and z.
    const float components[] = {value.x, value.y, value.z, value.w};
    return AreFinite(args, components, 4, "a vector of finite numbers");
}

bool IsFiniteMatrix(const ScriptArgs& args, const float* values, int32_t count)
{
    return AreFinite(args, values, count, "a matrix of finite numbers");
}

void LogRefusedValue(HSQUIRRELVM vm, const char* value, const char* accepted)
{
    // The native's name comes from the innermost call, or is "native" when the machine gives none.
    nLogHolder::Get() << nString::Format("[*] %s: the value %s is refused; it must be %s.\n",
                                         GetRunningNativeName(vm), value, accepted)
                             .GetText();
}
