/*
 * Checks that the io and system libraries consult a host policy before each file open, remove,
 * rename and command. A policy that records each request and refuses it is installed, and ten
 * script calls each run inside a try. The test expects exactly one recorded request per call, with
 * the right kind, function name and target, and the refusal's error text or result as the printed
 * answer. Once the policy is removed, a write goes through without being recorded.
 */
#include "SquirrelFixture.h"

#include "squirrel/sqstdhost.h"
#include "squirrel/sqstdio.h"
#include "squirrel/sqstdsystem.h"

#include <filesystem>
#include <string>
#include <vector>

#include <unistd.h>

// The io and system libraries ask the host's policy before each file they open, remove or rename and
// each command they run; a refusal fails the call as a failure of the host would.
namespace {

struct Request {
    SQHostRequest kind;
    std::string function;
    std::string target;
    bool operator==(const Request& other) const {
        return kind == other.kind && function == other.function && target == other.target;
    }
};

// Global because the policy is a plain function that receives only the machine and the request.
std::vector<Request> asked;

// Records each request before refusing it, so the test can compare what was asked against what it
// expected.
SQBool RefuseEverything(HSQUIRRELVM, SQHostRequest request, const SQChar* function, const SQChar* target) {
    asked.push_back({request, function, target});
    return SQFalse;
}

class HostPolicyTest : public SquirrelFixture {
protected:
    void SetUp() override {
        SquirrelFixture::SetUp();
        asked.clear();
        sq_pushroottable(v);
        sqstd_register_iolib(v);
        sqstd_register_systemlib(v);
        sq_pop(v, 1);
    }
};

TEST_F(HostPolicyTest, EveryHostFileAndCommandIsAskedForAndARefusalFailsTheCall) {
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("sqstd_host_" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string path = (folder / "f.txt").string();
    sqstd_sethostpolicy(v, RefuseEverything);

    struct Case {
        std::string script;
        std::string answer; // printed by the script: the result, or the error caught
        Request request;
    };
    // Modes "r" and "rb" are asked for as reads, while "r+", "w" and "ab" are asked for as writes;
    // a refused system() returns -1 where the others throw.
    const Case cases[] = {
        {"file(\"" + path + "\", \"r\")", "cannot open file", {SQHOST_READFILE, "file", path}},
        {"file(\"" + path + "\", \"rb\")", "cannot open file", {SQHOST_READFILE, "file", path}},
        {"file(\"" + path + "\", \"r+\")", "cannot open file", {SQHOST_WRITEFILE, "file", path}},
        {"file(\"" + path + "\", \"w\")", "cannot open file", {SQHOST_WRITEFILE, "file", path}},
        {"file(\"" + path + "\", \"ab\")", "cannot open file", {SQHOST_WRITEFILE, "file", path}},
        {"dofile(\"" + path + "\")", "cannot open file", {SQHOST_READFILE, "dofile", path}},
        {"loadfile(\"" + path + "\")", "cannot open file", {SQHOST_READFILE, "loadfile", path}},
        {"remove(\"" + path + "\")", "remove() failed", {SQHOST_WRITEFILE, "remove", path}},
        {"rename(\"" + path + "\", \"x\")", "rename() failed", {SQHOST_WRITEFILE, "rename", path}},
        {"system(\"touch " + path + "\")", "-1", {SQHOST_RUNCOMMAND, "system", "touch " + path}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        asked.clear();
        printed.clear();
        // The try turns a thrown refusal into printed text, so the run itself succeeds for every
        // case.
        ASSERT_TRUE(Run("try { print(" + c.script + "); } catch (e) { print(e); }")) << LastError();
        EXPECT_EQ(printed, c.answer);
        ASSERT_EQ(asked.size(), 1u);
        EXPECT_TRUE(asked[0] == c.request) << asked[0].function << " " << asked[0].target;
    }
    // Every request, including "w" and the touch command, was refused, so the file must not exist
    // yet.
    EXPECT_FALSE(std::filesystem::exists(path));

    // Taken away, the policy asks nothing more and the libraries reach the host again.
    sqstd_sethostpolicy(v, nullptr);
    asked.clear();
    ASSERT_TRUE(Run("file(\"" + path + "\", \"w\").close();")) << LastError();
    EXPECT_TRUE(asked.empty());
    EXPECT_TRUE(std::filesystem::exists(path));
    // The folder name carries the process id so that concurrent runs do not share it.
    std::filesystem::remove_all(folder);
}

}  // namespace
