/*
 * Tests drive LoadResource through a fixture that logs every name the create callback is asked
 * for, every name that reaches the not-found hook, and the sink events a LoadRecorder sees on the
 * engine. Each test starts with fresh files, present.res and a 2 x 2 TGA, and with the hook's
 * file-scope state reset. The cases cover caching a name and its aliases, the hook's redirect,
 * bypassing the list with a null pointer, the list's name and identity indexes, and picture
 * loading and unloading through the engine.
 */
#include "core/picture/nPicture.h"
#include "engine/LoadRecorder.h"
#include "engine/PictureFile.h"
#include "engine/resources/nResourceLoader.h"
#include "support/CapturedLog.h"
#include "support/TemporaryFiles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// A kind the engine does not know: loads when its file exists.
class TestResource : public nSharedObject
{
};

// File-scope state, since RememberMissing takes no context; the fixture constructor resets both so
// one test's names never reach another.
std::vector<std::string> s_notFoundNames;
const char* s_redirect = nullptr;

// Records each missing name and, when s_redirect is set, rewrites the name in place so the loader
// carries on with the new one.
void RememberMissing(nString& name)
{
    s_notFoundNames.emplace_back(name.GetText());
    if (s_redirect)
        name = s_redirect;
}

class ResourceLoader : public ::testing::Test
{
protected:
    ResourceLoader()
    {
        s_notFoundNames.clear();
        s_redirect = nullptr;
        m_files.Write("present.res", "x");
        m_files.Write("a.tga", TgaFile(2, 2));
    }

    // The callback logs each name it is asked for, so tests can count real creations, and returns
    // null when the file does not exist, which is how the loader sees a missing file.
    TestResource* Load(const char* path, nResourceList<TestResource>* list, nCacheAdd add = nCacheAdd::Append)
    {
        return LoadResource(m_engine, path, list, RememberMissing, add,
                            [this](const nString& name)
                            {
                                m_createdFor.emplace_back(name.GetText());
                                return nPlatform::Get().GetIOSystem().Exists(name) ? new TestResource()
                                                                                   : nullptr;
                            });
    }

    TemporaryFiles m_files;
    CapturedLog m_log;
    Quenvar m_engine;
    // Built from m_engine, which is declared before it and so exists by then.
    LoadRecorder m_recorder{m_engine};
    nResourceList<TestResource> m_list;
    std::vector<std::string> m_createdFor;
};
} // namespace

TEST_F(ResourceLoader, TellsSinkAndListenersAroundTheLoad)
{
    TestResource* resource = Load("present.res", &m_list);
    ASSERT_NE(resource, nullptr);
    EXPECT_EQ(m_recorder.events,
              (std::vector<std::string>{"begin", "progress Loading resource 'present.res'...", "message 3",
                                        "message 4", "end"}));
    EXPECT_FLOAT_EQ(m_recorder.fractions[0], -1.0f);
    EXPECT_EQ(m_list.Find("present.res"), resource);
    EXPECT_TRUE(s_notFoundNames.empty());

    // A second load of the same name is answered from the list: no sink events and no second call
    // to the create callback.
    m_recorder.events.clear();
    EXPECT_EQ(Load("present.res", &m_list), resource);
    EXPECT_TRUE(m_recorder.events.empty());
    EXPECT_EQ(m_createdFor.size(), 1u);
}

TEST_F(ResourceLoader, MissingFileGoesToTheHookOnceAndIsNotCached)
{
    // The missing file reaches the hook exactly once, nothing joins the list, and the sink still
    // gets its closing "end".
    EXPECT_EQ(Load("absent.res", &m_list), nullptr);
    EXPECT_EQ(s_notFoundNames, (std::vector<std::string>{"absent.res"}));
    EXPECT_EQ(m_list.GetCount(), 0u);
    EXPECT_EQ(m_recorder.events.back(), "end");
}

TEST_F(ResourceLoader, HookMayRedirectToAFileThatIsAlreadyCached)
{
    TestResource* present = Load("present.res", &m_list);
    s_redirect = "present.res";
    // The redirected name is found in the list, so the create callback is not called again and
    // m_createdFor stays at one.
    EXPECT_EQ(Load("absent.res", &m_list), present);
    EXPECT_EQ(s_notFoundNames.size(), 1u);
    EXPECT_EQ(m_createdFor.size(), 1u);
}

TEST_F(ResourceLoader, BypassNeitherLooksUpNorRecords)
{
    TestResource* cached = Load("present.res", &m_list);
    // With a null list the loader neither looks up nor adds, so a fresh object is created,
    // distinct from the cached one and owned by the shared pointer; a null path yields null.
    const nSharedPtr<TestResource> bypassed(Load("present.res", nullptr));
    EXPECT_NE(bypassed.Get(), cached);
    EXPECT_EQ(m_list.GetCount(), 1u);
    EXPECT_EQ(Load(nullptr, &m_list), nullptr);
}

TEST_F(ResourceLoader, MaterialsJoinTheirListOnce)
{
    const nSharedPtr<TestResource> material(new TestResource());
    // Presence is judged by the object, not the name: the second call, under another name, is
    // refused.
    EXPECT_TRUE(m_list.AddUnlessPresent(material.Get(), "m"));
    EXPECT_FALSE(m_list.AddUnlessPresent(material.Get(), "other"));
    EXPECT_EQ(m_list.GetCount(), 1u);
}

TEST_F(ResourceLoader, PictureLoadEndsWithTheResultOrANullSlot)
{
    // The recorder gets two payloads per picture load, and the second carries the result; a failed
    // load carries null there and leaves the picture list at one entry.
    nPicture* picture = m_engine.LoadPicture("a.tga");
    ASSERT_NE(picture, nullptr);
    ASSERT_EQ(m_recorder.payloads.size(), 2u);
    EXPECT_EQ(m_recorder.payloads[1].picture, picture);

    m_recorder.payloads.clear();
    EXPECT_EQ(m_engine.LoadPicture("absent.tga"), nullptr);
    ASSERT_EQ(m_recorder.payloads.size(), 2u);
    EXPECT_EQ(m_recorder.payloads[1].picture, nullptr);
    EXPECT_EQ(m_engine.GetResourceCache()->GetPictureList().GetCount(), 1u);
}

TEST_F(ResourceLoader, PictureHookSeesEveryResult)
{
    // Static because the hook lambda captures nothing. The cached second load is reported too,
    // while the failed third is not, so two entries are expected.
    static std::vector<nPicture*> seen;
    seen.clear();
    m_engine.SetPictureLoadedHook([](nPicture* picture) { seen.push_back(picture); });
    nPicture* picture = m_engine.LoadPicture("a.tga");
    m_engine.LoadPicture("a.tga");
    m_engine.LoadPicture("absent.tga");
    EXPECT_EQ(seen, (std::vector<nPicture*>{picture, picture}));
}

// Content made on Windows names one file in several ways: the cache finds it by the file the name
// resolves to, and a missing file is never taken for another.
TEST_F(ResourceLoader, OneFileNamedInSeveralWaysIsLoadedOnce)
{
    // Creates the sub directory so that "sub\..\present.res" resolves to present.res.
    m_files.Write("sub/readme.txt", "");
    TestResource* resource = Load("present.res", &m_list);
    ASSERT_NE(resource, nullptr);
    for (const char* alias : {"PRESENT.RES", "./Present.res", "sub\\..\\present.res"})
        EXPECT_EQ(Load(alias, &m_list), resource) << alias;
    EXPECT_EQ(m_createdFor, (std::vector<std::string>{"present.res"}));
    EXPECT_EQ(m_list.GetCount(), 1u);
    // Each missing name calls the create callback again, giving three calls in all: missing files
    // are never matched to each other.
    EXPECT_EQ(Load("absent.res", &m_list), nullptr);
    EXPECT_EQ(Load("ABSENT.RES", &m_list), nullptr);
    EXPECT_EQ(m_createdFor.size(), 3u);
}

// Removing an entry hands its name and its file on to the next entry that has them.
TEST_F(ResourceLoader, RemovingAnEntryMendsBothIndexes)
{
    const nSharedPtr<TestResource> first(new TestResource());
    const nSharedPtr<TestResource> second(new TestResource());
    // Both entries share the identity "/x/a" under names that differ only in case, and the
    // identity lookup answers the first one added.
    ASSERT_TRUE(m_list.Add(first.Get(), nString("a"), nString("/x/a")));
    ASSERT_TRUE(m_list.Add(second.Get(), nString("A"), nString("/x/a")));
    EXPECT_EQ(m_list.FindByIdentity(nString("/x/a")), first.Get());
    // After the first entry is removed, the identity passes to the second one; the name lookup is
    // case-sensitive, so "a" is gone while "A" still finds the second.
    m_list.RemoveNode(m_list.FindNodeOf(first.Get()));
    EXPECT_EQ(m_list.FindByIdentity(nString("/x/a")), second.Get());
    EXPECT_EQ(m_list.Find("a"), nullptr);
    EXPECT_EQ(m_list.Find("A"), second.Get());
    m_list.Clear();
    EXPECT_EQ(m_list.FindByIdentity(nString("/x/a")), nullptr);
}

TEST_F(ResourceLoader, APictureUnregistersByAnyNameOfItsFile)
{
    // Loading and unloading under other casings reach the same file, so unloading empties the
    // picture list.
    nPicture* picture = m_engine.LoadPicture("a.tga");
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(m_engine.LoadPicture("A.TGA"), picture);
    EXPECT_TRUE(m_engine.UnloadBitmap("A.Tga"));
    EXPECT_EQ(m_engine.GetResourceCache()->GetPictureList().GetCount(), 0u);
}
