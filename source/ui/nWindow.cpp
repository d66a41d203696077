/*
 * Draws a window as a sprite whose texture is an off-screen cache in 32-bit BGRA8, holding a base
 * widget for its content and a text widget for its title. SetSize sizes the cache through
 * CacheSide and ResizeCache: each side grows to a power of two within MaxCacheSide, the cache
 * never shrinks, and the run's memory budget can refuse it. Invalidate marks both widgets dirty
 * and sets the compose-pending flag. Draw then composes, draws the widgets and the title into the
 * cache, uploads the cache and clears that flag. The title's colour, size and font follow the
 * scene's skin through TakeTitleLook.
 */
#include "ui/nWindow.h"

#include "core/base/nLog.h"
#include "core/base/nMemoryBudget.h"
#include "core/nml/nMetaTag.h"
#include "core/picture/nPicture.h"
#include "geometry/nTexture.h"
#include "render/nEngineServices.h"
#include "render/nRenderer.h"
#include "ui/nFontSystem.h"
#include "ui/nItem2DMath.h"
#include "ui/nScene2D.h"
#include "ui/nScene2DTags.h"
#include "ui/nTextWidget.h"
#include "ui/nWidget.h"

#include <algorithm>
#include <cmath>
#include <new>

namespace
{
// The renderer's pixel format of the cache: the engine's 32-bit BGRA8.
constexpr uint32_t CacheGPUFormat = 1;

// Rounds the size, taking NaN or anything below 1 as 1, then doubles from 1 up to it: 300.4 rounds
// to 300 and gives 512. A size past MaxCacheSide answers MaxCacheSide and sets capped. capped is
// only ever set, so one flag can gather both sides.
uint32_t CacheSide(float size, bool& capped)
{
    const float rounded = std::isnan(size) || size < 1.0f ? 1.0f : std::round(size);
    if (rounded > float(nWindow::MaxCacheSide))
    {
        capped = true;
        return nWindow::MaxCacheSide;
    }
    uint32_t side = 1;
    while (side < uint32_t(rounded))
        side <<= 1;
    return side;
}
} // namespace

nWindow::nWindow(nScene2D* scene, nItem2D* parent, const char* name, const char* title, const float* position,
                 const float* size, bool cacheAtFirstSize)
    : nSprite2D(scene, nullptr, parent, name, position, nullptr), m_title(title)
{
    SetType(Item2DWindow);
    nEngineServices* engine = scene ? scene->GetEngine() : nullptr;
    m_cache = new nTexture(engine, 0, CacheGPUFormat);
    SetTextureReference(m_cache.Get());
    // With no size given and cacheAtFirstSize set, the cache stays unsized here; a later SetSize,
    // or ParseTag when the file gives no size, makes it.
    if (size)
        SetSize(size[0], size[1]);
    else if (!cacheAtFirstSize)
        SetSize(GetWidth(), GetHeight());
    CreateTitle();
}

namespace
{
// The packed colour (red in the low byte) as the four bytes of a text's attributes.
void UnpackColour(uint32_t colour, int32_t (&bytes)[4])
{
    // Red comes from bits 0 to 7 and alpha from bits 24 to 31: 0x80FF0010 gives red 16, green 0,
    // blue 255 and alpha 128.
    for (int channel = 0; channel < 4; ++channel)
        bytes[channel] = int32_t((colour >> (8 * channel)) & 0xFFu);
}

// Each of the title's colour, size and font that is still what the former look gave (each one,
// without a former look) takes the new look's.
void TakeTitleLook(nTextWidget& title, const nSkinTitleLook& look, const nSkinTitleLook* former)
{
    nTextAttributes attributes = title.GetAttributes();
    int32_t formerColour[4] = {0, 0, 0, 0};
    if (former)
        UnpackColour(former->color, formerColour);
    // An attribute that no longer matches the former look was set on the title itself, so it is
    // kept.
    if (!former || std::equal(formerColour, formerColour + 4, attributes.color))
        UnpackColour(look.color, attributes.color);
    if (!former || attributes.size == former->size)
        attributes.size = look.size;
    // Fonts compare as the pointers FontSystemGetFont answers for the former look's name.
    if (!former || attributes.font == FontSystemGetFont(former->font.GetText()))
        attributes.font = FontSystemGetFont(look.font.GetText());
    title.SetAttributes(attributes);
}
} // namespace

// The title starts at size 16 and then takes the look of the scene's skin.
void nWindow::CreateTitle()
{
    nScene2D* scene = GetScene();
    // On a failed allocation the window logs and goes on with no title widget.
    auto* title = new (std::nothrow) nTextWidget(scene, -1);
    if (!title)
    {
        nLogHolder::Get() << "[!] Failed to allocate the title of window '" << GetName() << "'.\n";
        return;
    }
    // Holds the widget for the rest of this call, while it is set up and handed to SetTitleWidget.
    nSharedPtr<nWidget> hold(title);
    // An empty title shows as "Text".
    title->SetText(m_title.IsEmpty() ? "Text" : m_title.GetText());
    title->SetSize(16);
    title->SetHorizontalAlign(WidgetAlignMiddle);
    if (scene)
        TakeTitleLook(*title, scene->GetTitleLook(), nullptr);
    SetTitleWidget(title);
}

void nWindow::TakeNewSkin(const nSkinTitleLook& former)
{
    // Passing the former look lets a colour, size or font changed on the title outlive the new
    // skin. Only a text title takes it.
    if (m_titleWidget && m_titleWidget->GetType() == WidgetTypeText && GetScene())
        TakeTitleLook(*static_cast<nTextWidget*>(m_titleWidget.Get()), GetScene()->GetTitleLook(), &former);
    Invalidate();
}

void nWindow::ForgetWidget(nWidget* widget)
{
    if (widget && widget == m_baseWidget.Get())
        SetBaseWidget(nullptr);
    if (widget && widget == m_titleWidget.Get())
        SetTitleWidget(nullptr);
}

// The title widget's text wins over m_title, since it may have been set on the widget directly.
const nString& nWindow::GetTitle() const
{
    if (m_titleWidget && m_titleWidget->GetType() == WidgetTypeText)
        return static_cast<const nTextWidget*>(m_titleWidget.Get())->GetText();
    return m_title;
}

void nWindow::SetTitle(const char* title)
{
    m_title = title ? title : "";
    if (m_titleWidget && m_titleWidget->GetType() == WidgetTypeText)
        static_cast<nTextWidget*>(m_titleWidget.Get())->SetText(m_title.GetText());
}

nWindow::~nWindow()
{
    // Clears each widget's pointer back to this window, so no widget keeps it after it is
    // destroyed.
    if (m_baseWidget)
        m_baseWidget->SetWindow(nullptr);
    if (m_titleWidget)
        m_titleWidget->SetWindow(nullptr);
}

nRenderer* nWindow::GetRenderer() const
{
    nEngineServices* engine = GetScene() ? GetScene()->GetEngine() : nullptr;
    return engine ? engine->GetRenderer() : nullptr;
}

// Each side is the next power of two of the rounded size; a cache that already covers both
// sides is kept, so shrinking a window never reallocates.
void nWindow::SetSize(float width, float height)
{
    bool capped = false;
    const uint32_t cacheWidth = CacheSide(width, capped);
    const uint32_t cacheHeight = CacheSide(height, capped);
    // The message repeats on every oversized call; nothing here limits it to once.
    if (capped)
        nLogHolder::Get() << "[*] Window '" << GetName()
                          << "' is larger than its cache can be; the cache stops at " << int32_t(MaxCacheSide)
                          << " pixels a side.\n";
    nTexture* cache = m_cache.Get();
    if (cache && (!m_cacheSized || cache->GetWidth() < cacheWidth || cache->GetHeight() < cacheHeight))
        ResizeCache(cacheWidth, cacheHeight);
    Invalidate();
    nSprite2D::SetSize(width, height);
}

// The old cache is given back before the new one is asked for, so a window that grows needs room
// for its new cache alone.
void nWindow::ResizeCache(uint32_t width, uint32_t height)
{
    nTexture& cache = *m_cache;
    // Set before the budget check, so a refused or failed cache still counts as sized, and later
    // calls that fit its recorded sides do not retry.
    m_cacheSized = true;
    cache.FreeBuffer();
    // Four bytes a pixel: a 1024×512 cache asks the budget for 2 MiB.
    m_cacheRefused = !nMemoryBudget::Run().Admits(size_t(width) * height * 4);
    if (m_cacheRefused)
    {
        if (!GetName().IsEmpty()) // else its reader reports it once the name is known
            ReportCacheRefusal();
    }
    else if (!cache.Allocate(width, height, PixelFormatBGRA8))
        nLogHolder::Get() << "[!] Failed to allocate the cache of window '" << GetName() << "'.\n";
    else
        m_cacheRefusalReported = false; // a later refusal is news again
    nRenderer* renderer = GetRenderer();
    // Without pixels or a renderer the cache has no render data, so UploadCacheTexture skips it.
    cache.SetRenderData(renderer && cache.HasPixels() ? renderer->SetupTexture(&cache) : nullptr);
}

void nWindow::ReportCacheRefusal()
{
    // A refusal is logged once, until a successful allocation clears m_cacheRefusalReported.
    if (!m_cacheRefused || m_cacheRefusalReported)
        return;
    m_cacheRefusalReported = true;
    nLogHolder::Get() << "[!] The cache of window '" << GetName()
                      << "' would pass the run's 2 GiB memory budget: the window draws nothing.\n";
}

nRect nWindow::GetRect() const
{
    nRect rect = nSprite2D::GetRect();
    // A folded window keeps only its top skin band: the rect ends at that band's height.
    if (IsFolded())
        rect.y1 = GetScene()->GetSkinHeight(Scene2DSkinTop);
    return rect;
}

float nWindow::GetDrawnHeight() const
{
    return IsFolded() ? float(GetScene()->GetSkinHeight(Scene2DSkinTop)) : GetHeight();
}

void nWindow::SetBaseWidget(nWidget* widget)
{
    // Setting the same widget again does nothing and does not invalidate.
    if (widget == m_baseWidget.Get())
        return;
    if (m_baseWidget)
        m_baseWidget->SetWindow(nullptr);
    m_baseWidget = widget;
    if (widget)
        widget->SetWindow(this);
    Invalidate();
}

void nWindow::SetTitleWidget(nWidget* widget)
{
    if (m_titleWidget)
        m_titleWidget->SetWindow(nullptr);
    m_titleWidget = widget;
    if (widget)
        widget->SetWindow(this);
    Invalidate();
}

nWidget* nWindow::GetChild(int32_t id) const
{
    return m_baseWidget ? m_baseWidget->FindChild(id) : nullptr;
}

bool nWindow::OwnsWidget(const nWidget* widget) const
{
    if (!widget)
        return false;
    // A widget belongs to the window when it points back to it, lies under the base widget, or is
    // the title.
    return widget->GetWindow() == this || (m_baseWidget && widget->IsDescendantOf(m_baseWidget.Get())) ||
           widget == m_titleWidget.Get();
}

void nWindow::SetBackgroundColor(float red, float green, float blue, float alpha)
{
    m_backgroundColor[0] = red;
    m_backgroundColor[1] = green;
    m_backgroundColor[2] = blue;
    m_backgroundColor[3] = alpha;
}

bool nWindow::SetBackgroundPicture(const char* path)
{
    nEngineServices* engine = GetScene() ? GetScene()->GetEngine() : nullptr;
    nPicture* picture = engine && path && *path ? engine->LoadPicture(path, false) : nullptr;
    m_backgroundPicture = picture;
    m_backgroundPictureName = picture ? path : "";
    // A background picture also drops the title, since HasTitle tests for it.
    if (picture)
        AddStyle(StyleNoDecoration);
    Invalidate();
    return picture != nullptr;
}

bool nWindow::ShowsTitle() const
{
    return m_titleWidget && HasTitleBand() && m_cache && m_cache->HasPixels();
}

bool nWindow::HasTitle() const
{
    return !HasStyle(StyleNoTitleBar) && !m_backgroundPicture;
}

bool nWindow::HasTitleBand() const
{
    return HasTitle() && GetScene() && GetScene()->IsSkinComplete();
}

nRect nWindow::GetTitleBand() const
{
    if (!HasTitleBand())
        return nRect{};
    const nRect rect = GetRect();
    // The band ends where the widget area starts, or at the rect's bottom if that comes first.
    return nRect{rect.x0, rect.y0, rect.x1, std::min(rect.y1, GetWidgetArea().y0)};
}

void nWindow::Invalidate()
{
    if (m_baseWidget)
        m_baseWidget->Invalidate();
    if (m_titleWidget)
        m_titleWidget->Invalidate();
    // Draw composes and uploads while this flag is set; UploadCacheTexture clears it.
    SetFlags(SpriteFlagComposePending, true);
}

void nWindow::UploadCacheTexture()
{
    nTexture* cache = m_cache.Get();
    nRenderer* renderer = GetRenderer();
    if (renderer && cache && cache->GetRenderData() && cache->HasPixels())
        renderer->UpdateTexture(cache->GetRenderData(), cache->GetPixels(), cache->GetWidth(),
                                cache->GetHeight(), 0, 0, CacheGPUFormat);
    // Cleared even when there was nothing to upload, so a window without render data does not
    // retry every frame.
    SetFlags(SpriteFlagComposePending, false);
}

int32_t nWindow::GetCacheWidth() const
{
    return m_cache ? int32_t(m_cache->GetWidth()) : 0;
}

int32_t nWindow::GetCacheHeight() const
{
    return m_cache ? int32_t(m_cache->GetHeight()) : 0;
}

// A title that changed is drawn on a freshly composed band, never over its former text. A shaded
// window composes like any other and darkens its band again, so that what changed while it is
// shaded (a new skin, a new title) shows, shaded, over nothing of the former composition.
void nWindow::Draw(nRenderer* renderer)
{
    if (!HasFlag(SpriteFlagVisible))
        return;
    const bool showsTitle = ShowsTitle();
    const bool titleChanged = showsTitle && m_titleWidget->IsDirty();
    bool composed = false;
    if (!m_baseWidget)
    {
        // With no base widget, only the pending flag decides; a changed title raises it so the
        // band is composed afresh.
        if (titleChanged)
            Invalidate();
        composed = HasFlag(SpriteFlagComposePending);
        if (composed)
            Compose();
    }
    else
    {
        // Measured before its dirty flag is read, so a widget changed since the last frame is seen
        // now.
        m_baseWidget->Measure();
        composed = m_baseWidget->IsDirty() || titleChanged;
        if (composed)
        {
            // Dirties both widgets again, so after Compose repaints the cache both the widgets and
            // the title are drawn onto it.
            Invalidate();
            Compose();
            DrawWidgets();
        }
    }
    if (showsTitle)
    {
        nScene2D* scene = GetScene();
        // The title spans from the top-left skin's width to the top-right skin's inner edge.
        // nTextWidget::Draw does nothing unless the title is dirty.
        const int32_t x = scene->GetSkinWidth(Scene2DSkinTopLeft);
        const int32_t y = scene->GetTitleTop();
        const int32_t width = GetRect().x1 - scene->GetSkinWidth(Scene2DSkinTopRight) - x;
        m_titleWidget->Draw(*m_cache, x, y, x + width, y + scene->GetTitleHeight());
    }
    // Darkened only after a fresh composition, so a band is never darkened twice.
    if (composed && IsFolded())
        DarkenShadedBand();
    if (!renderer || !m_cache->HasPixels())
        return;
    // The cache is uploaded only in frames that changed it.
    if (HasFlag(SpriteFlagComposePending))
        UploadCacheTexture();
    nSprite2D::Draw(renderer);
}

// The area leaves the skin's borders and the title band free when the window shows them.
nRect nWindow::GetWidgetArea() const
{
    const nScene2D* scene = GetScene();
    const nRect rect = nSprite2D::GetRect();
    nRect area = rect;
    if (HasTitleBand())
    {
        area.x0 = scene->GetSkinWidth(Scene2DSkinTopLeft);
        // The area starts four pixels below the title height; its right and bottom edges leave out
        // the bottom-right skin's width and height.
        area.y0 = scene->GetTitleHeight() + 4;
        area.x1 = rect.x1 - scene->GetSkinWidth(Scene2DSkinBottomRight);
        area.y1 = rect.y1 - scene->GetSkinHeight(Scene2DSkinBottomRight);
    }
    return area;
}

void nWindow::DrawWidgets()
{
    // Draw calls this only when a base widget exists; without pixels nothing is drawn.
    if (!m_cache || !m_cache->HasPixels())
        return;
    const nRect area = GetWidgetArea();
    m_baseWidget->Draw(*m_cache, area.x0, area.y0, area.x1, area.y1);
}

bool nWindow::ParseTag(nMetaTag& tag)
{
    // A wrong root fails the parse; unknown children are logged and skipped.
    if (!Scene2DTags::CheckRoot(tag, "Window", "Could not parse window. Root tag id is incorrect ("))
        return false;
    nLinkedListIterator iterator;
    while (nMetaTag* child = tag.GetNextChild(iterator))
    {
        if (child->GetName() == "Sprite2d")
            nSprite2D::ParseTag(*child);
        else
            Scene2DTags::LogUnknown(*child, "Window");
    }
    if (!m_cacheSized) // the file gave no size: the cache is made at the window's own
        SetSize(GetWidth(), GetHeight());
    return true;
}

nMetaTag* nWindow::SerializeTag()
{
    nMetaTag* root = Scene2DTags::NewRoot("Window");
    if (!root)
        return nullptr;
    // If the child cannot be made or attached, both tags are freed here, since the root does not
    // own a child it refused.
    nMetaTag* sprite = SerializeSprite(false);
    if (!sprite || !root->AddChildTag(sprite))
    {
        delete sprite;
        delete root;
        nLogHolder::Get() << "[!] Could not create managed root tag to serialize.\n";
        return nullptr;
    }
    return root;
}
