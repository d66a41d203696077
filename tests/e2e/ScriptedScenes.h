#pragma once

#include <string>
#include <vector>

// Objects with the unit "O" of o.nut, with UIDs from 0 in their order; the scene has its own unit,
// "S" of s.nut, when sceneUnit is set.
inline std::string ScriptedObjects(const std::vector<std::string>& names, bool sceneUnit = false)
{
    std::string items;
    int uid = 0;
    for (const std::string& name : names)
        items += "<MObject=<MItem=<Id=\"" + name + "\"><UId=" + std::to_string(uid++) +
                 "><Active><ScriptUnit=<Script=\"o.nut\"><Class=\"O\">>><Object=<Item>>>";
    const std::string unit = sceneUnit ? "<ScriptUnit=<Script=\"s.nut\"><Class=\"S\">>" : "";
    return "<NML=1.0>\n<Scene=" + unit + "<Items=" + items + ">>\n";
}

// An unload refused while the project's stack, or the scene, is in use.
inline const std::string RefusedUnload =
    "[!] Cannot call 'nProject::Unload' while rendering or evaluating the project scene stack.\n";
