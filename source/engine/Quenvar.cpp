/*
 * Builds and tears down the engine object. It starts with its own null renderer, null mixer and
 * default cache as the current ones, then sets the clock and the random seed. Teardown destroys
 * adopted objects first, clears the extra caches, then points the mixer and renderer back at its
 * own before freeing them. BeginFrame closes the last frame's timer and opens the next.
 */
#include "engine/Quenvar.h"

#include "engine/EngineObjectLifetimes.h"

#include "core/base/nMemory.h"
#include "core/math/nRandom.h"
#include "engine/resources/nResourceCache.h"
#include "geometry/nMaterial.h"

namespace
{
constexpr uint32_t RandomSeedAtStart = 77;
}

Quenvar::Quenvar()
    : m_nullRenderer(std::make_unique<nNullRenderer>(this)), m_nullMixer(std::make_unique<nNullMixer>(this)),
      m_defaultCache(std::make_unique<nResourceCache>())
{
    // Paired with the MemTrackFree in the destructor; both must use the same size and category.
    MemTrackAlloc(sizeof(nNullRenderer), MemCategoryRenderer);
    m_renderer = m_nullRenderer.get();
    m_mixer = m_nullMixer.get();
    m_currentCache = m_defaultCache.get();
    UpdateClock();
    RandomSeed(RandomSeedAtStart);
    RegisterEngineObjectLifetimes();
}

// Sounds tell the listeners and the mixer as they go, so the caches go while both still exist.
Quenvar::~Quenvar()
{
    DestroyAdoptedObjects();
    // The default becomes current before the extra caches are cleared, so the current pointer
    // never names a deleted cache.
    m_currentCache = m_defaultCache.get();
    m_extraCaches.Clear();
    m_defaultCache.reset();
    m_defaultMaterial = nullptr;
    m_mixer = m_nullMixer.get();
    m_renderer = m_nullRenderer.get();
    m_nullMixer.reset();
    m_nullRenderer.reset();
    MemTrackFree(sizeof(nNullRenderer), MemCategoryRenderer);
    Clear();
}

void Quenvar::SendCoreMessage(nCoreMessage message, const nCoreEventData* data)
{
    Broadcast(message, data);
}

void Quenvar::AdoptObject(void* object, void (*destroy)(void*))
{
    m_adoptedObjects.push_back({object, destroy});
}

void Quenvar::DestroyAdoptedObjects()
{
    // Objects go in reverse order of adoption. The list is cleared afterwards, so a second call
    // destroys nothing twice.
    for (auto adopted = m_adoptedObjects.rbegin(); adopted != m_adoptedObjects.rend(); ++adopted)
        adopted->destroy(adopted->object);
    m_adoptedObjects.clear();
}

void Quenvar::SetRenderer(nRenderer* renderer)
{
    m_renderer = renderer ? renderer : m_nullRenderer.get();
}

void Quenvar::SetMixer(nMixer* mixer)
{
    m_mixer = mixer ? mixer : m_nullMixer.get();
}

void Quenvar::BeginFrame()
{
    // End comes before Begin, so each reading spans from the previous frame's start to this one's.
    m_frameCounter.End();
    m_frameCounter.Begin();
    m_renderQueueCounter.NextFrame();
    m_cullingCounter.NextFrame();
}
