/*
 * Checks every script API registration function against the golden text files. Each group in
 * BuiltGroups is registered alone into a newly opened machine that already has the script classes.
 * The root slots it adds are read back as a kind and a value by ReadRootSlot. Each is compared as
 * text with its golden line, after Expected turns a native's mask into the parsed numbers the
 * machine keeps. Two more tests check that no two groups register one name, and that the golden
 * files overlap only on the constants in SharedConstants, with equal values.
 */
#include "api/ScriptApi.h"
#include "api/ScriptApiGroups.h"
#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nSquirrelVM.h"
#include "squirrel/sqfunction.h"
#include "squirrel/sqobject.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

// Each registration slot of the script API, registered alone into a fresh machine, adds exactly
// the root slots its golden files list (tests/api/golden, written by tools/make-native-golden.py):
// every native with its type mask (it takes exactly as many values as the mask has letters), every
// constant with its kind and value.
namespace
{

struct GoldenSlot
{
    std::string kind;  // "native", "integer", "float", "bool" or "handle"
    std::string value; // the mask, the value, or the handle's object type
};

using GoldenSlots = std::map<std::string, GoldenSlot>;

// One row of the table: a display name, the function that registers the group, the golden file
// stems whose union it must match, and the number of natives and of constants those files must
// hold. A golden file that gains or loses a line therefore fails before anything is registered.
struct BuiltGroup
{
    const char* name;
    void (*registerGroup)(HSQUIRRELVM);
    std::vector<const char*> files;
    size_t natives;
    size_t constants;
};

// The groups whose natives are built. A group joins the table when its natives land.
const BuiltGroup BuiltGroups[] = {
    {"Core", RegisterCoreApi, {"Core"}, 16, 0},
    {"AnimationSource", RegisterAnimationSourceApi, {"AnimationSource"}, 6, 4},
    {"Mixer", RegisterMixerApi, {"Mixer"}, 25, 8},
    {"Scene", RegisterSceneApi, {"Scene", "Scene_physics"}, 68, 29},
    {"Instance", RegisterInstanceApi, {"Instance"}, 1, 0},
    {"Group", RegisterGroupApi, {"Group"}, 12, 0},
    {"Camera", RegisterCameraApi, {"Camera"}, 15, 3},
    {"Object", RegisterObjectApi, {"Object"}, 10, 0},
    {"Light", RegisterLightApi, {"Light"}, 20, 4},
    {"Item", RegisterItemApi, {"Item", "Item_physics"}, 148, 34},
    {"Motion", RegisterMotionApi, {"Motion"}, 3, 31},
    {"Shape", RegisterShapeApi, {"Shape"}, 20, 4},
    {"Constraint", RegisterConstraintApi, {"Constraint"}, 10, 0},
    {"Project", RegisterProjectApi, {"Project"}, 25, 4},
    {"Trigger", RegisterTriggerApi, {"Trigger"}, 2, 0},
    {"Emitter", RegisterEmitterApi, {"Emitter"}, 5, 0},
    {"Matrix", RegisterMatrixApi, {"Matrix"}, 4, 0},
    {"Empty", [](HSQUIRRELVM) {}, {"Empty"}, 0, 0}, // the master registration's third slot
    {"System", RegisterSystemApi, {"System"}, 7, 0},
    {"Device", RegisterDeviceApi, {"Device"}, 23, 87},
    {"ThreadedLoad", RegisterThreadedLoadApi, {"ThreadedLoad"}, 4, 0},
    {"Metafile", RegisterMetafileApi, {"Metafile"}, 18, 8},
    {"Engine", RegisterEngineApi, {"Engine"}, 45, 9},
    {"Renderer", RegisterRendererApi, {"Renderer"}, 36, 15},
    {"Material", RegisterMaterialApi, {"Material"}, 25, 27},
    {"Picture", RegisterPictureApi, {"Picture"}, 15, 9},
    {"Texture", RegisterTextureApi, {"Texture"}, 6, 1},
    {"Sound", RegisterSoundApi, {"Sound"}, 1, 0},
    {"Geometry", RegisterGeometryApi, {"Geometry"}, 10, 0},
    {"Raytracer", RegisterRaytracerApi, {"Raytracer"}, 8, 0},
    {"UI", RegisterUIApi, {"UI"}, 115, 40},
};

// The constants that two groups register, with one value.
const std::set<std::string> SharedConstants = {"ChannelNone", "MaterialRenderDoubleSided", "NullItem"};

// A stem such as "Scene_physics" becomes "<golden dir>/Scene_physics.txt", with the directory
// fixed at compile time.
std::string GoldenPath(const std::string& file)
{
    return std::string(KESTRUN_GOLDEN_DIR) + "/" + file + ".txt";
}

// Blank lines and lines starting with '#' are skipped. Each other line is split on whitespace into
// kind, name and value, so only the first word of a value is kept. A missing file adds a failure
// and yields an empty map. A name seen twice keeps its first entry and fails.
GoldenSlots ReadGolden(const std::string& file)
{
    GoldenSlots slots;
    std::ifstream stream(GoldenPath(file));
    EXPECT_TRUE(stream.good()) << GoldenPath(file);
    for (std::string line; std::getline(stream, line);)
    {
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string kind, name, value;
        fields >> kind >> name >> value;
        EXPECT_TRUE(slots.emplace(name, GoldenSlot{kind, value}).second) << name << " twice in " << file;
    }
    return slots;
}

// Collects the stem of every ".txt" file in the golden directory, in the directory iterator's
// order, which the standard leaves unspecified.
std::vector<std::string> AllGoldenFiles()
{
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(KESTRUN_GOLDEN_DIR))
        if (entry.path().extension() == ".txt")
            files.push_back(entry.path().stem().string());
    return files;
}

// sq_next steps through the root table from a pushed null iterator and pushes a key and a value at
// each step, which are popped at once. When it fails, the final pop removes the iterator and the
// table. Keys that are not strings are left out.
std::set<std::string> RootNames(HSQUIRRELVM vm)
{
    std::set<std::string> names;
    sq_pushroottable(vm);
    sq_pushnull(vm);
    while (SQ_SUCCEEDED(sq_next(vm, -2)))
    {
        const SQChar* name = nullptr;
        if (SQ_SUCCEEDED(sq_getstring(vm, -2, &name)))
            names.insert(name);
        sq_pop(vm, 2);
    }
    sq_pop(vm, 2);
    return names;
}

// What the root slot holds, in the golden file's words.
GoldenSlot ReadRootSlot(HSQUIRRELVM vm, const std::string& name)
{
    // "missing" matches no kind a golden file uses, so a slot that is not there, or an instance
    // without the handle tag, fails the comparison.
    GoldenSlot slot{"missing", ""};
    sq_pushroottable(vm);
    sq_pushstring(vm, name.c_str(), -1);
    // sq_rawget replaces the key with the value; on failure only the root table is left to pop,
    // while on success the pop of two at the end takes both.
    if (SQ_FAILED(sq_rawget(vm, -2)))
    {
        sq_pop(vm, 1);
        return slot;
    }
    HSQOBJECT object;
    sq_getstackobj(vm, -1, &object);
    switch (sq_gettype(vm, -1))
    {
    case OT_NATIVECLOSURE:
    {
        // The runtime checks the count, naming the native when it is wrong, and the types.
        const SQNativeClosure* closure = _nativeclosure(object);
        slot.kind = "native";
        // The value starts with the parameter count the closure checks, or "unnamed" when it does
        // not name itself in count errors, followed by each parsed type mask. Expected never
        // produces "unnamed", so such a closure never matches.
        slot.value = closure->_countErrorNamed ? std::to_string(closure->_nparamscheck) : "unnamed";
        for (SQInteger mask : closure->_typecheck)
            slot.value += " " + std::to_string(mask);
        // Pushes the name the closure was made with. A native reachable under a root name other
        // than its own gets the kind "native named X" and so fails the kind check.
        sq_getclosurename(vm, -1);
        const SQChar* closureName = "";
        sq_getstring(vm, -1, &closureName);
        if (name != closureName)
            slot.kind = "native named " + std::string(closureName);
        sq_pop(vm, 1);
        break;
    }
    case OT_INTEGER:
    {
        SQInteger value = 0;
        sq_getinteger(vm, -1, &value);
        slot = {"integer", std::to_string(value)};
        break;
    }
    case OT_FLOAT:
    {
        SQFloat value = 0;
        sq_getfloat(vm, -1, &value);
        // std::to_string prints six decimals, so 0.5 becomes "0.500000"; Expected formats golden
        // floats the same way so the two strings can be compared.
        slot = {"float", std::to_string(value)};
        break;
    }
    case OT_BOOL:
    {
        SQBool value = SQFalse;
        sq_getbool(vm, -1, &value);
        slot = {"bool", value ? "true" : "false"};
        break;
    }
    case OT_INSTANCE:
    {
        SQUserPointer record = nullptr;
        // Only instances carrying the nCObject class tag with a non-null record are read as
        // handles. The value is the handle's object type number, and whether it points at an
        // object goes into the kind.
        if (SQ_SUCCEEDED(sq_getinstanceup(vm, -1, &record, nCObject::GetClassTag(), SQFalse)) && record)
        {
            const auto* handle = static_cast<const nCObject*>(record);
            slot = {handle->GetObject() ? "handle on an object" : "handle",
                    std::to_string(handle->GetType())};
        }
        break;
    }
    default:
        slot.kind = "other";
        break;
    }
    sq_pop(vm, 2);
    return slot;
}

// A golden slot as ReadRootSlot reads it: masks become the parsed check the machine keeps.
GoldenSlot Expected(const GoldenSlot& golden)
{
    if (golden.kind == "float")
        return {golden.kind, std::to_string(std::strtof(golden.value.c_str(), nullptr))};
    if (golden.kind != "native")
        return golden;
    // sqParseTypeMask yields one entry per parameter, so ".i" parses to two entries and the
    // expected value starts with "2". A mask it cannot parse adds a failure.
    std::vector<SQInteger> masks;
    EXPECT_TRUE(sqParseTypeMask(golden.value.c_str(), masks)) << golden.value;
    GoldenSlot expected{"native", std::to_string(masks.size())};
    for (SQInteger mask : masks)
        expected.value += " " + std::to_string(mask);
    return expected;
}

// The root slots that registering the group adds to a fresh machine with the script classes.
std::map<std::string, GoldenSlot> RegisterAlone(const BuiltGroup& group)
{
    // A fresh machine per group keeps one group's slots from masking or clashing with another's.
    // The script classes are declared before "before" is taken, so only what the group itself adds
    // is compared.
    nSquirrelVM machine(nullptr);
    EXPECT_TRUE(machine.Open());
    HSQUIRRELVM vm = machine.GetHandle();
    DeclareScriptClasses(vm);
    const std::set<std::string> before = RootNames(vm);
    const SQInteger top = sq_gettop(vm);
    group.registerGroup(vm);
    // A group that leaves values on the stack fails here, but its slots are still read and
    // compared.
    EXPECT_EQ(sq_gettop(vm), top) << group.name << " leaves values on the stack";
    std::map<std::string, GoldenSlot> added;
    for (const std::string& name : RootNames(vm))
        if (!before.count(name))
            added.emplace(name, ReadRootSlot(vm, name));
    machine.Close();
    return added;
}

// For each group, the union of its golden files is first checked against the counts in the table;
// every non-native entry counts as a constant. Then each golden entry must be registered with the
// same kind and value. Matches are erased, so whatever remains in "registered" was added without a
// golden line.
TEST(NativeGolden, EachBuiltGroupRegistersExactlyItsGoldenNativesAndConstants)
{
    for (const BuiltGroup& group : BuiltGroups)
    {
        SCOPED_TRACE(group.name);
        GoldenSlots golden;
        for (const char* file : group.files)
            for (auto& [name, slot] : ReadGolden(file))
                EXPECT_TRUE(golden.emplace(name, slot).second) << name;
        size_t natives = 0;
        for (const auto& [name, slot] : golden)
            natives += slot.kind == "native" ? 1 : 0;
        EXPECT_EQ(natives, group.natives);
        EXPECT_EQ(golden.size() - natives, group.constants);

        std::map<std::string, GoldenSlot> registered = RegisterAlone(group);
        for (const auto& [name, slot] : golden)
        {
            const auto found = registered.find(name);
            if (found == registered.end())
            {
                ADD_FAILURE() << name << " is not registered";
                continue;
            }
            const GoldenSlot expected = Expected(slot);
            EXPECT_EQ(found->second.kind, expected.kind) << name;
            // The raw golden value is appended so that a mismatch shows the mask as written next
            // to its parsed form.
            EXPECT_EQ(found->second.value, expected.value) << name << " (" << slot.value << ")";
            registered.erase(found);
        }
        for (const auto& [name, slot] : registered)
            ADD_FAILURE() << name << " is registered but not in the golden list";
    }
}

// Records the first group that adds each name. A later group adding the same name passes only if
// its slot is not a native and the name is in SharedConstants.
TEST(NativeGolden, NoNativeNameIsRegisteredByTwoGroups)
{
    std::map<std::string, std::string> owners;
    for (const BuiltGroup& group : BuiltGroups)
        for (const auto& [name, slot] : RegisterAlone(group))
        {
            const auto [owner, first] = owners.emplace(name, group.name);
            if (!first)
            {
                EXPECT_TRUE(slot.kind != "native" && SharedConstants.count(name))
                    << name << " is registered by " << owner->second << " and " << group.name;
            }
        }
}

// Across every group's file, built or not: a later group silently replaces an earlier one's slot.
TEST(NativeGolden, TheGoldenListsShareOnlyTheKnownConstants)
{
    const std::vector<std::string> files = AllGoldenFiles();
    // Guards against a wrong or empty directory, where the loop below would pass without checking
    // anything.
    ASSERT_GE(files.size(), 30u);
    std::map<std::string, std::pair<std::string, GoldenSlot>> owners;
    for (const std::string& file : files)
    {
        // The group is the stem up to the first '_', so "Scene" and "Scene_physics" count as one
        // group. Repeats within a group are skipped here; the first test catches them for built
        // groups.
        const std::string group = file.substr(0, file.find('_'));
        for (const auto& [name, slot] : ReadGolden(file))
        {
            const auto [owner, first] = owners.emplace(name, std::make_pair(group, slot));
            if (first || owner->second.first == group)
                continue;
            EXPECT_TRUE(SharedConstants.count(name))
                << name << " in " << owner->second.first << " and " << group;
            // A constant shared across groups must have the same value text in both files.
            EXPECT_EQ(owner->second.second.value, slot.value) << name;
        }
    }
}

} // namespace
