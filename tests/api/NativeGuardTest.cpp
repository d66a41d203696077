/*
 * Registers a native and a native class method whose bodies throw, and checks that each throw
 * reaches the script as an error instead of unwinding through the machine. Throws raises
 * std::bad_alloc for the argument 1 and std::runtime_error for anything else. The scripts catch
 * the first, which reads "Out of memory", and let the second end the evaluation as "Internal
 * failure".
 */
#include "ScriptApiFixture.h"

#include "script/binding/nNativeCall.h"
#include "script/binding/nScriptRegistrar.h"

#include <new>
#include <stdexcept>

namespace
{
SQInteger Throws(HSQUIRRELVM vm)
{
    if (ScriptArgs(vm).GetInt(2) == 1)
        throw std::bad_alloc();
    throw std::runtime_error("a body that throws");
}

SQInteger ThrowingTypeName(HSQUIRRELVM vm)
{
    return ScriptArgs(vm).PushString("Throwing");
}

// The table ends with an all-null row. "fail" checks two parameters with ".i": the instance and an
// integer.
const nScriptClassMethod ThrowingMethods[] = {
    {"_SCypeof", ThrowingTypeName, 1, nullptr},
    {"fail", Throws, 2, ".i"},
    {nullptr, nullptr, 0, nullptr},
};

const nScriptClassDescriptor ThrowingClass = {"Throwing", nullptr, ThrowingMethods};

using NativeGuardTest = ScriptApiFixture;
} // namespace

// The machine gets a runtime error it can report; nothing unwinds through it. Natives and the
// methods of native classes are bound alike.
TEST_F(NativeGuardTest, AnExceptionOfANativeBodyBecomesAScriptError)
{
    static const nNativeEntry native{"Throws", Throws, ".i"};
    RegisterNative(machine.GetHandle(), native);
    EXPECT_EQ(Evaluate("try { Throws(1); } catch (error) { print(error + \";\"); } Throws(2);"),
              "error: Internal failure");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] Out of memory;\n"});
}

TEST_F(NativeGuardTest, AnExceptionOfAClassMethodBecomesAScriptError)
{
    ASSERT_TRUE(DeclareScriptClass(machine.GetHandle(), ThrowingClass));
    EXPECT_EQ(
        Evaluate("try { Throwing().fail(1); } catch (error) { print(error + \";\"); } Throwing().fail(2);"),
        "error: Internal failure");
    EXPECT_EQ(ScriptLines(), std::vector<std::string>{"[S] Out of memory;\n"});
}
