#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <sys/resource.h>

#include <cstdlib>
#include <string>

// A scene script that fills memory until an allocation fails: the failure is a script error that
// the script may catch; uncaught, it stops the machine as any runtime error does (exit code 3),
// never the process by a signal.
namespace
{

const std::vector<std::string> SceneRun = {
    "s.nms", "-r", "none", "-m", "none", "-CC", KESTRUN_DATA_DIR "/core"};
const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items>>";

#if defined(__SANITIZE_ADDRESS__)
#define KESTRUN_ADDRESS_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KESTRUN_ADDRESS_SANITIZER 1
#endif
#endif

// Bounds the memory of the programs started while it lives. The address sanitizer reserves far more
// address space than any bound would allow, so under it the bound is its allocator's: a request of
// more than 16 MiB fails (nothing else in the run asks for that much at once; the scripts fill it
// the sooner). Elsewhere it is the address space, 1 GiB.
class MemoryBoundForChildren
{
public:
    MemoryBoundForChildren()
    {
#ifdef KESTRUN_ADDRESS_SANITIZER
        const char* options = std::getenv("ASAN_OPTIONS");
        m_hadOptions = options != nullptr;
        m_options = options ? options : "";
        const std::string bounded = m_options + ":allocator_may_return_null=1:max_allocation_size_mb=16";
        setenv("ASAN_OPTIONS", bounded.c_str(), 1);
#else
        getrlimit(RLIMIT_AS, &m_limit);
        rlimit bounded = m_limit;
        bounded.rlim_cur = rlim_t(1) << 30;
        setrlimit(RLIMIT_AS, &bounded);
#endif
    }
    ~MemoryBoundForChildren()
    {
#ifdef KESTRUN_ADDRESS_SANITIZER
        if (m_hadOptions)
            setenv("ASAN_OPTIONS", m_options.c_str(), 1);
        else
            unsetenv("ASAN_OPTIONS");
#else
        setrlimit(RLIMIT_AS, &m_limit);
#endif
    }
    MemoryBoundForChildren(const MemoryBoundForChildren&) = delete;
    MemoryBoundForChildren& operator=(const MemoryBoundForChildren&) = delete;

private:
#ifdef KESTRUN_ADDRESS_SANITIZER
    bool m_hadOptions = false;
    std::string m_options;
#else
    rlimit m_limit{};
#endif
};

KestrunRun RunBounded(const std::string& script)
{
    const MemoryBoundForChildren bound;
    return RunKestrunWithFiles({{"s.nms", SceneFile}, {"s.nut", script}}, SceneRun, 120.0);
}

// Growing a table slot by slot, and an array by append.
const char* const Fills[] = {
    "function Fill() {\n    local t = {};\n    for (local i = 0; ; i++) t[i] <- i;\n}\n",
    "function Fill() {\n    local a = [];\n    for (local i = 0; ; i++) a.append(i);\n}\n",
};

} // namespace

// What a script holds when the failure is caught stays whole: a table that could not grow keeps
// its other slots, and a long array of strings is released without memory. Uncaught, the same
// scripts end the run with the error (exit code 3) once the scene lets their values go.
TEST(OutOfMemoryRun, WhatAScriptHoldsStaysWholeAfterAFailedAllocation)
{
    struct Case
    {
        const char* held; // what the script holds
        const char* fill; // grows it until memory runs out
        const char* then; // uses it once the failure was caught
        const char* line; // what that prints
    };
    const Case cases[] = {
        {"local t = {name = \"kept\"};", "for (local i = 0; ; i++) t[i] <- i;", "print(t.name);", "kept"},
        {"local a = [];", "for (local i = 0; ; i++) a.append(\"s\" + i);", "a = null; print(\"dropped\");", "dropped"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.fill);
        const std::string setup = std::string("class Main { function OnSetup(s) {\n") + c.held + "\n";
        const KestrunRun caught = RunBounded(setup + "try { " + c.fill + " } catch (e) { print(\"caught \" + e); }\n" +
                                             c.then + "\nSceneEnd(s);\n} }\n");
        EXPECT_EQ(caught.exitCode, 0) << caught.output;
        EXPECT_TRUE(HasLine(caught.output, "[S] caught Out of memory")) << caught.output;
        EXPECT_TRUE(HasLine(caught.output, std::string("[S] ") + c.line)) << caught.output;
        const KestrunRun failed = RunBounded(setup + c.fill + "\n} }\n");
        EXPECT_EQ(failed.exitCode, 3) << failed.output;
        EXPECT_TRUE(HasLine(failed.output, "[!] Script runtime error: Out of memory")) << failed.output;
    }
}

TEST(OutOfMemoryRun, AnUncaughtFailedAllocationIsARuntimeErrorWithItsCallStack)
{
    for (const char* fill : Fills)
    {
        SCOPED_TRACE(fill);
        const KestrunRun run = RunBounded(std::string(fill) + "class Main { function OnSetup(s) {\n    Fill();\n} }\n");
        EXPECT_EQ(run.exitCode, 3) << run.output;
        EXPECT_TRUE(HasLine(run.output, "[!] Script runtime error: Out of memory")) << run.output;
        EXPECT_NE(run.output.find("[|]   1: Fill() s.nut(3)\n[|]   2: OnSetup() s.nut(6)\n"), std::string::npos)
            << run.output;
        EXPECT_EQ(CountOccurrences(run.output, "[!] "), 1u) << run.output;
    }
}

TEST(OutOfMemoryRun, AScriptCatchesAFailedAllocationAndGoesOn)
{
    for (const char* fill : Fills)
    {
        SCOPED_TRACE(fill);
        const KestrunRun run = RunBounded(std::string(fill) + "class Main { function OnUpdate(s) {\n"
                                                              "    try { Fill(); } catch (e) { print(\"caught \" + e); }\n"
                                                              "    local after = {}; after.text <- \"on\"; print(after.text);\n"
                                                              "    SceneEnd(s);\n} }\n");
        EXPECT_EQ(run.exitCode, 0) << run.output;
        EXPECT_TRUE(HasLine(run.output, "[S] caught Out of memory")) << run.output;
        EXPECT_TRUE(HasLine(run.output, "[S] on")) << run.output;
        EXPECT_EQ(run.output.find("[!] "), std::string::npos) << run.output;
    }
}
