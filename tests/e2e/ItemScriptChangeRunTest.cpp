#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <ostream>
#include <string>
#include <vector>

// ItemSetScript on an item whose script runs, followed by ItemSetupScript: another file or class
// takes the item's events from the running instance, which gets none from then on (nor an
// OnDelete: the item lives on); the same file and class keep the running instance and its state,
// and so does a file that does not load or lacks the class, with a line saying so.
namespace
{
const std::string CoreData = KESTRUN_DATA_DIR "/core";

const char* const SceneFile = "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items="
                              "<MObject=<MItem=<Id=\"Box\"><UId=0><Active><ScriptUnit=<Script=\"o.nut\"><Class=\"O\">>>"
                              "<Object=<Item>>>>>";

// Each class counts its updates; O changes the item's script itself on its third update when
// ::fromInside is set.
const char* const Classes = R"(
fromInside <- false;
class O {
    n = 0;
    function OnSetup(i) { print("O setup"); }
    function OnUpdate(i) {
        n++;
        if (n == 3 && ::fromInside) { ::swapped = n; ItemSetScript(i, ::file, ::name); ItemSetupScript(i); }
    }
    function OnDelete(i) { print("O delete"); }
}
class P {
    n = 0;
    function OnSetup(i) { print("P setup"); }
    function OnUpdate(i) { n++; }
    function OnDelete(i) { print("P delete"); }
}
)";

// The same class names in another file: an O that counts as P does.
const char* const OtherFile = R"(
class O {
    n = 0;
    function OnSetup(i) { print("other O setup"); }
    function OnUpdate(i) { n++; }
    function OnDelete(i) { print("other O delete"); }
}
)";

// The scene's script holds the first instance, changes the script on its third frame (unless the
// instance does), and reports on the eighth what each instance got.
std::string Main(const char* file, const char* name, bool fromInside)
{
    return std::string("file <- \"") + file + "\"; name <- \"" + name + "\"; swapped <- 0;\n" +
           "class Main {\n"
           "    frame = 0; first = null;\n"
           "    function OnUpdate(s) {\n"
           "        local box = SceneFindItem(s, \"Box\");\n"
           "        if (++frame == 1) { first = ItemGetScriptInstance(box); ::fromInside = " +
           (fromInside ? "true" : "false") +
           "; }\n"
           "        if (frame == 3 && !::fromInside) { ::swapped = first.n; ItemSetScript(box, ::file, ::name); "
           "ItemSetupScript(box); }\n"
           "        if (frame < 8) return;\n"
           "        local now = ItemGetScriptInstance(box);\n"
           "        local found = false;\n"
           "        try { found = ItemGetScriptInstanceFromClass(box, ::name) == now; } catch (e) {}\n"
           "        print(\"first kept \" + (first.n == ::swapped) + \", same \" + (now == first) + \", found \" + found +\n"
           "              \", now \" + (now.n > 0));\n"
           "        SceneEnd(s);\n"
           "    }\n"
           "}\n";
}

struct Case
{
    const char* name;
    const char* file;
    const char* className;
    bool fromInside;
    std::vector<std::string> lines; // the script's lines, in order
    const char* refusal = nullptr;  // the line of a change that cannot be made
};

const Case Cases[] = {
    {"another class", "o.nut", "P", false,
     {"O setup", "P setup", "first kept true, same false, found true, now true", "P delete"}},
    {"another class, from the running instance's own update", "o.nut", "P", true,
     {"O setup", "P setup", "first kept true, same false, found true, now true", "P delete"}},
    {"another file", "other.nut", "O", false,
     {"O setup", "other O setup", "first kept true, same false, found true, now true", "other O delete"}},
    {"the same file and class", "o.nut", "O", false,
     {"O setup", "first kept false, same true, found true, now true", "O delete"}},
    {"a file that does not load", "broken.nut", "P", false,
     {"O setup", "first kept false, same true, found false, now true", "O delete"},
     "[!] Item 'Box' keeps class 'O' of 'o.nut': class 'P' of 'broken.nut' could not be made."},
    {"a missing file", "missing.nut", "O", false,
     {"O setup", "first kept false, same true, found true, now true", "O delete"},
     "[!] Item 'Box' keeps class 'O' of 'o.nut': class 'O' of 'missing.nut' could not be made."},
    {"a class no file has, from the running instance's own update", "other.nut", "Q", true,
     {"O setup", "first kept false, same true, found false, now true", "O delete"},
     "[!] Item 'Box' keeps class 'O' of 'o.nut': class 'Q' of 'other.nut' could not be made."},
};

void PrintTo(const Case& row, std::ostream* out)
{
    *out << row.name;
}

class ItemScriptChangeRun : public testing::TestWithParam<Case>
{
};

TEST_P(ItemScriptChangeRun, TheNewClassTakesTheEventsAndTheSameOneKeepsItsState)
{
    const Case& row = GetParam();
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    directory.WriteFile("o.nut", Classes);
    directory.WriteFile("other.nut", OtherFile);
    directory.WriteFile("broken.nut", "class P {\n");
    directory.WriteFile("s.nut", Main(row.file, row.className, row.fromInside));
    const KestrunRun run = RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(ScriptLines(run.output), row.lines) << run.output;
    if (row.refusal)
    {
        EXPECT_TRUE(HasLine(run.output, row.refusal)) << run.output;
        return;
    }
    ASSERT_EQ(run.exitCode, 0) << run.output;
    EXPECT_EQ(run.output.find("[!]"), std::string::npos) << run.output;
}

INSTANTIATE_TEST_SUITE_P(Changes, ItemScriptChangeRun, testing::ValuesIn(Cases),
                         [](const testing::TestParamInfo<Case>& info)
                         {
                             std::string name;
                             for (const char* c = info.param.name; *c; ++c)
                                 name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return name;
                         });
} // namespace
