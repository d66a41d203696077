/*
 * Tests the metafile script API: documents made with MetafileNew, root and child tags with or
 * without values, and lookups by colon-separated path and by type. It also covers saving and
 * loading NML files under the fixture's directory, and the life of tag handles. Scripts answer
 * with what they print, refusals are checked against exact log lines with Logged, and saved files
 * are read back byte for byte with ReadFile. Tag handles are tied to their document, so deleting
 * or reloading it kills them.
 */
#include "ScriptApiFixture.h"

#include <algorithm>
#include <fstream>
#include <sstream>

namespace
{
class MetafileApiTest : public ScriptApiFixture
{
protected:
    bool Logged(const std::string& text) const
    {
        // True when one captured line equals text exactly, newline included.
        return std::find(log.lines.begin(), log.lines.end(), text) != log.lines.end();
    }

    std::string ReadFile(const std::string& name) const
    {
        // Reads from the directory that "@scripts/" paths save into, as the round-trip tests show.
        // Binary mode keeps the bytes exact, and a missing file reads as empty.
        std::ifstream stream(directory + "/" + name, std::ios::binary);
        std::ostringstream text;
        text << stream.rdbuf();
        return text.str();
    }
};
} // namespace

TEST_F(MetafileApiTest, ScriptValuesBecomeTagValuesAndBack)
{
    // The printed type codes are 1 for a real, 2 for a bool, 3 for an integer, 4 for a string and
    // 0 for null, whose value reads as -1 with a log line. Setting an array is refused and the
    // integer 3 stays. root then has five V tags and S, six children.
    EXPECT_EQ(Evaluate("local mf = MetafileNew();\n"
                       "local root = MetafileAddRoot(mf, \"Cfg\");\n"
                       "foreach (value in [2.5, true, 7, \"text\", null]) {\n"
                       "  local tag = MetatagAddChildWithValue(root, \"V\", value);\n"
                       "  print(MetatagGetType(tag) + \":\" + MetatagGetValue(tag) + \" \");\n"
                       "}\n"
                       "local tag = MetatagAddChild(root, \"S\");\n"
                       "MetatagSetValue(tag, 3); MetatagSetValue(tag, [1]);\n"
                       "print(MetatagGetValue(tag) + \" \" + MetatagGetName(tag) + \" \");\n"
                       "print(MetatagGetChildren(root).len() + \" \" + MetafileGetRoots(mf).len());"),
              "1:2.5 2:true 3:7 4:text 0:-1 3 S 6 1");
    EXPECT_TRUE(Logged("[!] Cannot get value from tag 'V'. Unsupported type.\n"));
    EXPECT_TRUE(Logged("[!] Cannot convert input Squirrel type to metatag value.\n"));
    EXPECT_TRUE(Logged("[*] Incorrect binding argument count.\n"));
}

TEST_F(MetafileApiTest, RefusedTagsComeBackAsNullHandlesAndAddNothing)
{
    // A table value is refused, so no root T is made. N holds an integer, so it takes no child, a
    // Real lookup misses it and an Integer lookup finds it.
    EXPECT_EQ(Evaluate("local mf = MetafileNew();\n"
                       "print(ObjectIsValid(MetafileAddRootWithValue(mf, \"T\", {})) + \" \");\n"
                       "local n = MetafileAddRootWithValue(mf, \"N\", 2);\n"
                       "print(ObjectIsValid(MetatagAddChild(n, \"C\")) + \" \");\n"
                       "print(ObjectIsValid(MetatagAddChildWithValue(n, \"C\", 1)) + \" \");\n"
                       "print(MetafileGetRoots(mf).len() + \" \" + MetatagGetChildren(n).len() + \" \");\n"
                       "print(ObjectIsValid(MetafileGetTypedTag(mf, \"N\", TagType_Real)) + \" \" +\n"
                       "      ObjectIsValid(MetafileGetTypedTag(mf, \"N\", TagType_Integer)) + \" \" +\n"
                       "      ObjectIsValid(MetafileGetTag(mf, \"N:Nope\")));"),
              "false false false 1 0 false true false");
    EXPECT_TRUE(Logged("[!] Cannot add child to tag 'N' as it is neither a pure tag or a node.\n"));
    // A value would hide the children from the saved file.
    EXPECT_EQ(Evaluate("local root = MetafileAddRoot(MetafileNew(), \"P\");\n"
                       "MetatagAddChildWithValue(root, \"C\", 7);\n"
                       "MetatagSetValue(root, 5);\n"
                       "print(MetatagGetType(root) + \" \" + MetatagGetChildren(root).len());"),
              "0 1");
    // P keeps type 0 and its one child.
    EXPECT_TRUE(Logged("[!] Tag 'P' has children and takes no value.\n"));
    // A missing path answers a handle on nothing, which a tag native refuses.
    EXPECT_EQ(Evaluate("MetatagGetName(MetafileGetTag(MetafileNew(), \"A\"));"), "error: CObject is null");
    EXPECT_EQ(Evaluate("MetatagGetName(MetafileNew());"), "error: Expected 'Metatag' got 'Metafile'");
}

TEST_F(MetafileApiTest, ASavedDocumentLoadsBackWithItsPathsAndTypes)
{
    // A path names tags from the root down, colon-separated, and also works from a tag. The file
    // indents one tab per level, quotes strings and writes the real 3.5 with six decimals.
    EXPECT_EQ(Evaluate("local mf = MetafileNew();\n"
                       "local root = MetafileAddRoot(mf, \"Cfg\");\n"
                       "local deep = MetatagAddChild(MetatagAddChild(root, \"A\"), \"B\");\n"
                       "MetatagAddChildWithValue(deep, \"C\", \"x\");\n"
                       "MetatagAddChildWithValue(root, \"Speed\", 3.5);\n"
                       "print(MetafileSave(mf, \"@scripts/m.nml\") + \" \");\n"
                       "local back = MetafileNew();\n"
                       "print(MetafileLoad(back, \"@scripts/m.nml\") + \" \");\n"
                       "print(MetatagGetValue(MetafileGetTag(back, \"Cfg:A:B:C\")) + \" \");\n"
                       "print(MetatagGetValue(MetatagGetTypedTag(MetafileGetTag(back, \"Cfg\"), \"A:B:C\", "
                       "TagType_String)));"),
              "true true x x");
    EXPECT_EQ(ReadFile("m.nml"),
              "<NML=1.0>\n<Cfg=\n\t<A=\n\t\t<B=\n\t\t\t<C=\"x\">\n\t\t>\n\t>\n\t<Speed=3.500000>\n>\n");
}

// NML has no form for these: a save that wrote anything else would answer true on a changed value.
TEST_F(MetafileApiTest, ARealThatIsNotAFiniteNumberFailsTheSaveAndKeepsThePreviousFile)
{
    for (const char* value : {"huge * huge", "-huge * huge", "huge * huge - huge * huge"})
    {
        SCOPED_TRACE(value);
        // m.nml is written fresh each round so that a failed save can be seen to leave it as it
        // was.
        WriteScript("m.nml", "<NML=1.0>\n<Previous=1>\n");
        log.lines.clear();
        // The second save, after the value becomes 2.5, shows that the same document saves once
        // its value is finite.
        EXPECT_EQ(Evaluate(std::string("local huge = 1.0e30; local mf = MetafileNew();\n"
                                       "local speed = MetatagAddChildWithValue(MetafileAddRoot(mf, \"Cfg\"), "
                                       "\"Speed\", ") +
                           value +
                           ");\n"
                           "print(MetafileSave(mf, \"@scripts/m.nml\") + \" \");\n"
                           "MetatagSetValue(speed, 2.5); print(MetafileSave(mf, \"@scripts/n.nml\"));"),
                  "false true");
        // Exactly one error line: the refusal is logged once and nothing else fails.
        EXPECT_EQ(std::count_if(log.lines.begin(), log.lines.end(),
                                [](const std::string& line) { return line.rfind("[!]", 0) == 0; }),
                  1);
        EXPECT_TRUE(
            Logged("[!] Tag 'Speed' holds a Real that is not a finite number; the tag cannot be written.\n"));
        EXPECT_EQ(ReadFile("m.nml"), "<NML=1.0>\n<Previous=1>\n");
        EXPECT_EQ(ReadFile("n.nml"), "<NML=1.0>\n<Cfg=\n\t<Speed=2.500000>\n>\n");
    }
}

// Owned documents die at the end of the host call that dropped their last handle.
TEST_F(MetafileApiTest, TagHandlesDieWithTheirDocument)
{
    // Within the same call, Child still works after MetafileDelete; the next Evaluate finds both
    // handles dead.
    EXPECT_EQ(Evaluate("local mf = MetafileNew();\n"
                       "Kept <- MetafileAddRoot(mf, \"Kept\");\n"
                       "Child <- MetatagAddChild(Kept, \"Child\");\n"
                       "MetafileDelete(mf); mf = null;\n"
                       "print(MetatagGetName(Child));"),
              "Child");
    EXPECT_EQ(Evaluate("print(ObjectIsValid(Kept) + \" \" + ObjectIsValid(Child));"), "false false");
    // A dead handle's type reads as 'Deleted native'.
    EXPECT_EQ(Evaluate("MetatagGetName(Child);"), "error: Expected 'Metatag' got 'Deleted native'");
}

// A load replaces the tags, so their handles die; a file that is not there changes nothing.
TEST_F(MetafileApiTest, ReloadingADocumentKillsTheHandlesOnItsOldTags)
{
    WriteScript("other.nml", "<NML=1.0>\n<Other=1>\n");
    // A missing file answers false and leaves Old valid. Loading other.nml answers true, kills
    // Old, and its root holds 1.
    EXPECT_EQ(
        Evaluate("Doc <- MetafileNew();\n"
                 "Old <- MetafileAddRoot(Doc, \"Old\");\n"
                 "print(MetafileLoad(Doc, \"@scripts/none.nml\") + \" \" + ObjectIsValid(Old) + \" \");\n"
                 "print(MetafileLoad(Doc, \"@scripts/other.nml\") + \" \" + ObjectIsValid(Old) + \" \");\n"
                 "print(MetatagGetValue(MetafileGetRoots(Doc)[0]));"),
        "false true true false 1");
}

// NML readers take 256 levels of tags: a deeper document is not written, and freeing or reloading
// one that a script nested far deeper than the call stack would take does not recurse (a reload
// frees the tags as the document's destroy does; it takes 100000 levels to exhaust the stack).
TEST_F(MetafileApiTest, DocumentsNestedBeyondTheReadersAreFreedButNotSaved)
{
    WriteScript("flat.nml", "<NML=1.0>\n<Flat=1>\n");
    // Chain nests levels tags named L and returns the document. 256 levels save and load back, and
    // 257 are refused with the log line below. Loading over a 100000-level document frees it and
    // answers true.
    EXPECT_EQ(Evaluate("function Chain(levels) {\n"
                       "  local mf = MetafileNew(); local tag = MetafileAddRoot(mf, \"L\");\n"
                       "  for (local i = 1; i < levels; ++i) tag = MetatagAddChild(tag, \"L\");\n"
                       "  return mf;\n"
                       "}\n"
                       "local back = MetafileNew();\n"
                       "print(MetafileSave(Chain(256), \"@scripts/256.nml\") + \" \" +\n"
                       "      MetafileLoad(back, \"@scripts/256.nml\") + \" \");\n"
                       "print(MetafileSave(Chain(257), \"@scripts/257.nml\") + \" \");\n"
                       "print(MetafileLoad(Chain(100000), \"@scripts/flat.nml\"));"),
              "true true false true");
    EXPECT_TRUE(Logged("[!] Cannot save '@scripts/257.nml': its tags nest deeper than 256 levels.\n"));
}
