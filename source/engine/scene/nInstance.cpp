/*
 * Builds an instance's template as a group of the scene: SetupInstance checks for a cycle, the
 * depth and the memory budget, takes the parsed template from the scene's template load, parses a
 * clone of it into a group with this instance as the scene's instancer, then hangs or offsets the
 * group. The enclosure carries the templates an instance sits in, by which a template that
 * instances itself is refused. SetTemplate drops the group and the refusal, so the next set-up
 * builds again.
 */
#include "engine/scene/nInstance.h"

#include "core/base/nLog.h"
#include "core/base/nMemoryBudget.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "engine/Quenvar.h"
#include "engine/items/nManagedBlock.h"
#include "engine/scene/nGroup.h"
#include "engine/scene/nScene.h"
#include "engine/scene/nTemplateLoad.h"
#include "platform/nStopSignal.h"

#include <algorithm>
#include <memory>

nInstance::nInstance(nScene* scene) : nMItem(scene, ItemTypeInstance), m_node(scene->GetEngine())
{
    AttachItem(m_node);
}

nInstance::~nInstance()
{
    Retire();
}

void nInstance::SetTemplate(const char* path)
{
    m_template = path;
    m_group = nullptr;
    m_cycleRefused = false;
}

// The file being read belongs to the chain too, also a scene or project layer read at the top: an
// instance of it there is refused before a nested copy of the file is built.
std::shared_ptr<const nInstance::Enclosure> nInstance::MakeEnclosure(const nInstance* outer,
                                                                     const nString& sourceFile)
{
    auto enclosure = std::make_shared<Enclosure>();
    enclosure->sourceFile = sourceFile;
    // The chain file passes unchanged from outer to inner; a read at the top starts the chain with
    // its own file.
    enclosure->chainFile = outer ? outer->GetChainFile() : sourceFile;
    if (outer && outer->m_enclosure)
        enclosure->templates = outer->m_enclosure->templates;
    if (outer)
        enclosure->templates.push_back(nTemplateLoad::Key(outer->m_template));
    enclosure->templates.push_back(nTemplateLoad::Key(sourceFile));
    return enclosure;
}

bool nInstance::RefuseTemplateCycle()
{
    // A refused instance stays refused, logging once, until SetTemplate clears the flag.
    if (m_cycleRefused)
        return true;
    if (!m_enclosure)
        return false;
    const nString key = nTemplateLoad::Key(m_template);
    const std::vector<nString>& templates = m_enclosure->templates;
    if (std::find(templates.begin(), templates.end(), key) == templates.end())
        return false;
    m_cycleRefused = true;
    nLogHolder::Get() << "[!] Instance '" << GetName() << "' in '" << m_enclosure->sourceFile
                      << "' is refused: its template '" << m_template << "' instances itself.\n";
    return true;
}

void nInstance::Setup()
{
    SetupInstance(m_depth);
    nMItem::Setup();
}

// Refusals that every further instance of the load would repeat (too deep, past the budget) are
// said once per load; a template's own loading lines are said by the first instance that builds it.
void nInstance::SetupInstance(int32_t depth)
{
    Quenvar* engine = GetScene()->GetEngine();
    // Nothing is built for a disabled instance, one that already has its group or no template,
    // when a stop is requested, or in the engine mode tested here.
    if (!IsEnabled() || (engine && engine->GetMode() == 1) || m_group || m_template.IsEmpty() ||
        IsStopRequested())
        return;
    if (RefuseTemplateCycle())
        return;
    // The load got through this scope holds the parsed templates and the once-per-load report
    // flags used below.
    const nScene::TemplateLoadScope scope(*GetScene());
    nTemplateLoad& load = scope.GetLoad();
    // depth counts enclosing instances, so the chain stops at MaxInstanceDepth; the flag is set
    // every time, so later instances of the load stay quiet.
    if (depth >= nScene::MaxInstanceDepth)
    {
        if (!load.depthReported)
            nLogHolder::Get() << "[!] '" << GetChainFile() << "': instance chain deeper than "
                              << int32_t(nScene::MaxInstanceDepth) << "; the deeper instances are not built.\n";
        load.depthReported = true;
        return;
    }
    nTemplateLoad::Template& entry = load.Find(m_template);
    if (!entry.document)
        return;
    if (!nMemoryBudget::Run().Admits(entry.itemBytes))
    {
        if (!load.budgetReported)
            nMemoryBudget::Run().LogRefusal(entry.itemBytes, GetChainFile().GetText(),
                                            nString::Format("instance '%s'", GetName().GetText()).GetText());
        load.budgetReported = true;
        return;
    }
    const nMetaFile& file = *entry.document;
    if (!file.GetTypedTag("Scene", TagTypeNone))
    {
        // entry.built also serves as the mark that this template was already reported, so the
        // missing-tag line appears once per load.
        if (!entry.built)
            nLogHolder::Get() << "[!] No <Scene> tag in '" << m_template << "'.\n";
        entry.built = true;
        return;
    }
    // Only units in a ScriptedObject tag become the instance's own; a bare ScriptUnit is reported
    // once per template and otherwise ignored.
    if (const nMetaTag* scripts = file.GetTypedTag("Scene:ScriptedObject", TagTypeNone))
        Parse(scripts);
    else if (file.GetTypedTag("Scene:ScriptUnit", TagTypeNone) && !entry.bareScriptUnitReported)
    {
        entry.bareScriptUnitReported = true;
        nLogHolder::Get() << "[*] Template '" << m_template
                          << "' gives its scene script as a bare <ScriptUnit>: its instances run only the units "
                             "of a <ScriptedObject=<ScriptUnit=...>> tag, so they run none.\n";
    }
    // Each instance builds from a copy, so that nothing one build does to the tags reaches the next.
    std::unique_ptr<nMetaFile> copy(file.Clone());
    nMetaTag* root = copy ? copy->GetTypedTag("Scene", TagTypeNone) : nullptr;
    if (!root)
        return;
    nGroup* group = nullptr;
    // The items of the copy share the template's name, by which their refusals are said.
    if (!m_sharedTemplate || *m_sharedTemplate != m_template)
        m_sharedTemplate = std::make_shared<const nString>(m_template);
    // The scene parses with this instance as its instancer, and the outer one is put back
    // afterwards.
    nInstance* outer = GetScene()->SwapInstancing(this);
    // Later builds of a template already built parse quietly, so its loading lines come from the
    // first instance only; the previous quiet state is restored afterwards.
    const bool quiet = GetScene()->SetQuietLoad(entry.built);
    {
        const nTemplateLoad::TemplateScope refusals(&load, m_sharedTemplate.get());
        GetScene()->Parse(*copy, *root, &group, ImportFlagInstanceTemplate, depth + 1);
    }
    GetScene()->SetQuietLoad(quiet);
    GetScene()->SwapInstancing(outer);
    // built is set even when the parse gave no group, so the next instance of this template parses
    // quietly.
    entry.built = true;
    m_group = group;
    if (!m_group)
        return;
    m_group->SetName(m_template.GetText());
    // With DoNotParent the group's parentless items are moved once by the instance's world matrix
    // instead of hanging on the instance and following it.
    if (m_doNotParent)
        m_group->OffsetMatrix(m_node.GetWorldMatrix());
    else
        m_group->SetRootItem(this);
}

bool nInstance::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    if (!CheckBlockName(tag, "Instance", "Could not parse instance. Root tag id is incorrect ("))
        return false;
    // Reset before the children are read, so a block without DoNotParent clears an earlier true.
    m_doNotParent = false;
    nLinkedListIterator iterator;
    while (nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& name = child->GetName();
        if (name == "MItem")
            ParseManagedTag(file, *child);
        else if (name == "Item")
            m_node.ParseTag(file, *child);
        else if (name == "Template")
            ReadStringTag(*child, "Instance", m_template);
        else if (name == "DoNotParent")
            m_doNotParent = child->GetBool();
        else
            LogUnknownTag(*child, "Instance");
    }
    return true;
}

nMetaTag* nInstance::SerializeTag(nMetaFile& file)
{
    nMetaTag* tag = SerializeManagedBlock(file, *this, "Instance", "Could not create managed root tag to serialize.\n",
                                          m_node.SerializeTag(file));
    if (!tag)
        return nullptr;
    tag->AddChildString("Template", m_template.GetText() ? m_template.GetText() : "");
    // DoNotParent is written only when set, since ParseTag reads its absence as false.
    if (m_doNotParent)
        tag->AddChildBool("DoNotParent", true);
    return tag;
}
