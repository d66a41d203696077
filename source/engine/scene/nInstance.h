#pragma once

#include "engine/items/nItem.h"
#include "engine/items/nMItem.h"
#include "engine/items/nSceneItemPart.h"
#include "platform/nstring/nString.h"

#include <memory>
#include <vector>

class nGroup;

// Places the content of another scene file in the scene: at set-up the template is loaded as one
// group, whose parentless items hang on the instance item or are moved by its matrix. The
// instance runs the template's scene scripts as its own units. File block "Instance".
class nInstance : public nMItem
{
public:
    explicit nInstance(nScene* scene);
    ~nInstance() override;

    void Update() override {}
    void PrepareRender() override {}
    // Instantiates the template once; depth counts the instances this one sits in.
    void SetupInstance(int32_t depth);
    void Setup() override;
    bool ParseTag(nMetaFile& file, nMetaTag& tag) override;
    nMetaTag* SerializeTag(nMetaFile& file) override;

    // Forgets the group (which stays in the scene), so the next set-up instantiates the new template.
    void SetTemplate(const char* path);
    const nString& GetTemplate() const { return m_template; }
    nGroup* GetGroup() const { return m_group; }
    // The scene forgets a group it frees.
    void ForgetGroup() { m_group = nullptr; }
    bool GetDoNotParent() const { return m_doNotParent; }
    void SetDoNotParent(bool doNotParent) { m_doNotParent = doNotParent; }
    // The depth at which this instance's own template was read (0 for a scene's own items).
    int32_t GetDepth() const { return m_depth; }
    void SetDepth(int32_t depth) { m_depth = depth; }
    // Where instances were read: the file, the templates they sit in (outermost first, compared
    // as the file system does, the file itself last) and the file whose load began the chain. The
    // instances of one file read share one.
    struct Enclosure
    {
        nString sourceFile;
        nString chainFile;
        std::vector<nString> templates;
    };
    // The enclosure of the instances of the file, read as the template of outer (null for a
    // scene's own items).
    static std::shared_ptr<const Enclosure> MakeEnclosure(const nInstance* outer, const nString& sourceFile);
    void SetEnclosure(std::shared_ptr<const Enclosure> enclosure) { m_enclosure = std::move(enclosure); }
    // The template's path, shared by the items its copy made while they are read.
    const std::shared_ptr<const nString>& GetSharedTemplate() const { return m_sharedTemplate; }
    // The file whose load began the chain of instances this one sits in: the template of an
    // instance that no file placed.
    const nString& GetChainFile() const
    {
        return m_enclosure && !m_enclosure->chainFile.IsEmpty() ? m_enclosure->chainFile : m_template;
    }

private:
    // True after the refusal line when the template is one this instance already sits in.
    bool RefuseTemplateCycle();

    nSceneItemPart<nItem> m_node;
    nString m_template;
    std::shared_ptr<const nString> m_sharedTemplate;
    nGroup* m_group = nullptr;
    bool m_doNotParent = false;
    int32_t m_depth = 0;
    std::shared_ptr<const Enclosure> m_enclosure;
    bool m_cycleRefused = false;
};
