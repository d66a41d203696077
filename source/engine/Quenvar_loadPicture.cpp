/*
 * Loads pictures through the shared resource loader into the current cache's picture list, with no
 * not-found handler, and removes pictures from that list by path.
 */
#include "engine/Quenvar.h"

#include "core/picture/nPicture.h"
#include "engine/resources/nResourceLoader.h"

// Pictures keep the engine's standard 32-bit layout (BGRA8), also when the cache answers.
nPicture* Quenvar::LoadPicture(const char* path, bool bypassCache)
{
    nResourceList<nPicture>* list = bypassCache ? nullptr : &m_currentCache->GetPictureList();
    nPicture* picture = LoadResource(*this, path, list, nullptr, nCacheAdd::Append,
                                     [this](const nString& name)
                                     {
                                         // The file is located before anything is allocated, so a
                                         // missing file returns null without an allocation.
                                         if (!LocateResourceFile(*this, name, "picture"))
                                             return static_cast<nPicture*>(nullptr);
                                         auto* loaded = new nPicture();
                                         if (loaded && nPicture::Load(*loaded, name))
                                             return loaded;
                                         delete loaded;
                                         return static_cast<nPicture*>(nullptr);
                                     });
    if (!picture)
        return nullptr;
    // The hook sees the picture before conversion, in whatever format it was read or cached in.
    if (m_pictureLoaded)
        m_pictureLoaded(picture);
    if (picture->GetFormat() != PixelFormatBGRA8)
        picture->Convert(PixelFormatBGRA8);
    return picture;
}

bool Quenvar::UnloadBitmap(const char* path)
{
    // A null path returns false without touching the cache. Only the current cache is searched.
    return path && PictureCacheUnregister(m_currentCache->GetPictureList(), nString(path));
}
