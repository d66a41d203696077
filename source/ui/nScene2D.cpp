/*
 * Keeps a 2D scene's items, cursor, skin and input state, and ties the scene to a script unit that
 * receives its events. The scene owns every item in `m_items`: AddItem takes an item in, and Clear
 * or DeleteItem delete items, with ForgetItem first dropping the scene's and the input state's
 * pointers to them. Skin pictures load into `m_skin`, and each window is told of a new skin
 * together with the former title look. TakeSerial and ReserveSerial share `m_nextSerial`, so items
 * made in the scene and serials read in from elsewhere do not collide below INT32_MAX.
 */
#include "ui/nScene2D.h"

#include "core/base/nLog.h"
#include "core/picture/nPicture.h"
#include "platform/nHID.h"
#include "platform/nPlatform.h"
#include "render/nEngineServices.h"
#include "render/nFontPair.h"
#include "render/nRenderer.h"
#include "render/nTextFlags.h"
#include "script/nObjectType.h"
#include "script/nObjectTypeLifetime.h"
#include "script/nScriptVM.h"
#include "script/units/nScriptEvent.h"
#include "ui/nItem2D.h"
#include "ui/nSprite2D.h"
#include "ui/nWindow.h"

#include <climits>
#include <cmath>
#include <new>

namespace
{
// A 2D scene a script made and owns goes with the script's last handle.
void DeleteOwnedScene2D(void* scene)
{
    static_cast<nScene2D*>(scene)->DestroyWhenUnused();
}
} // namespace

nScene2D::nScene2D(nEngineServices* engine, nScriptVM* vm, const char* name)
    : m_engine(engine), m_vm(vm), m_unit(vm), m_name(name), m_mouse(nHID::GetInstance().GetMouse())
{
    m_unit.SetOwner(this, ObjectTypeWindowSystem);
    Define("toalpha", Command2DToAlpha, 1);
    Define("toposition", Command2DToPosition, 2);
    Define("toscale", Command2DToScale, 2);
    Define("toangle", Command2DToAngle, 1);
    Define("show", Command2DShow, 0);
    Define("hide", Command2DHide, 0);
    Define("globalfade", Command2DGlobalFade, 1);
    // Only the destroy hook is set; the lifetime's other members keep their default values.
    nObjectTypeLifetime lifetime;
    lifetime.destroy = DeleteOwnedScene2D;
    SetObjectTypeLifetime(ObjectTypeWindowSystem, lifetime);
}

nScene2D::~nScene2D()
{
    // Clear runs while the unit still has its instance, so the OnDelete event can still reach the
    // script; only then is the instance released and the VM's handles on the scene invalidated.
    Clear();
    m_unit.ReleaseInstance();
    if (m_vm)
        m_vm->InvalidateNativeObject(this);
}

bool nScene2D::Setup()
{
    // OnSetup is sent only after the unit was instantiated; a failure sends no event.
    if (!m_unit.Instantiate())
        return false;
    SendUnitEvent("OnSetup", nullptr, false);
    return true;
}

void nScene2D::Reset()
{
    SendUnitEvent("OnReset", nullptr, false);
}

void nScene2D::SendUnitEvent(const char* name, nScriptObject* method, bool withFrameTime)
{
    nScriptEventArguments arguments;
    if (withFrameTime)
    {
        arguments.kind = nScriptEventArguments::Float;
        arguments.number = m_engine ? m_engine->GetDeltaFrame() : 0.0f;
    }
    const Use use(*this);
    SendScriptEvent(&m_unit, name, method, arguments);
}

void nScene2D::Clear()
{
    // The event goes out before the items are deleted, so the script still sees them. The cursor
    // and dragged pointers are dropped before the items they point to are deleted.
    SendUnitEvent("OnDelete", nullptr, false);
    ClearSkin();
    m_cursor = nullptr;
    m_dragged = nullptr;
    ResetInput();
    // Each item leaves the list before it is deleted. An item's destructor also detaches its
    // children, so deleting a parent before its children is harmless.
    while (auto* node = m_items.GetHead())
    {
        nItem2D* item = node->value;
        m_items.RemoveNode(node);
        delete item;
    }
    m_fade = 0.0f;
    m_fadeColor = nColor(0.0f, 0.0f, 0.0f, 1.0f);
}

void nScene2D::ResetInput()
{
    m_input = nScene2DInput();
    m_previousInput = nScene2DInput();
    m_cursorHiding = false;
}

void nScene2D::DrawStatistics(const nFontPair& fonts, float& x, float& y)
{
    nRenderer* renderer = m_engine ? m_engine->GetRenderer() : nullptr;
    if (!renderer)
        return;
    const nTextFlags flags;
    renderer->Write(fonts.bold, "Scene 2D:\n\n", x, y, flags, 1.0f, nullptr, 0);
    // The count covers every item in the list, the cursor window included.
    const nString count = nString::Format("Window count = %d\n\n", int(m_items.GetCount()));
    renderer->Write(fonts.regular, count.GetText(), x, y, flags, 1.0f, nullptr, 0);
}

int32_t nScene2D::SetCommandList(const char* text)
{
    return CompileCommandList(text, this);
}

nItem2D* nScene2D::AddItem(nItem2D* item)
{
    if (!item)
        return nullptr;
    m_listeners.Broadcast(Scene2DMessageItemAdding, item);
    // The scene owns the item only once it is in the list. On failure the item is deleted and null
    // is returned, so a caller must not touch it afterwards. Listeners have then heard ItemAdding
    // but not ItemAdded.
    if (!m_items.PushBack(item))
    {
        nLogHolder::Get() << "[!] Failed to allocate the list entry of 2D item '" << item->GetName()
                          << "'.\n";
        delete item;
        return nullptr;
    }
    m_listeners.Broadcast(Scene2DMessageItemAdded, item);
    return item;
}

void nScene2D::DeleteItem(nItem2D* item)
{
    if (!item)
        return;
    if (!m_items.Find(item))
    {
        nLogHolder::Get() << "[*] 2D item '" << item->GetName()
                          << "' is not in this scene and is not deleted.\n";
        return;
    }
    // Each SetParent(nullptr) removes the head child from the list, so the loop ends. The children
    // stay in the scene as top-level items rather than being deleted with their parent.
    while (!item->GetChildren().IsEmpty())
        item->GetChildren().GetHead()->value->SetParent(nullptr);
    ForgetItem(item);
    m_items.Remove(item);
    delete item;
}

void nScene2D::ForgetItem(nItem2D* item)
{
    if (m_cursor == item)
        m_cursor = nullptr;
    if (m_dragged == item)
        m_dragged = nullptr;
    // For a window, widgets it owns are also cleared from both the current and the previous input
    // snapshot, including the pressed ones.
    const nWindow* window = item->GetType() == Item2DWindow ? static_cast<nWindow*>(item) : nullptr;
    for (nScene2DInput* input : {&m_input, &m_previousInput})
    {
        if (input->window == item)
            input->window = nullptr;
        if (!window)
            continue;
        if (window->OwnsWidget(input->widget.Get()))
            input->widget = nullptr;
        for (nWeakPtr<nWidget>& pressed : input->pressed)
            if (window->OwnsWidget(pressed.Get()))
                pressed = nullptr;
    }
}

nItem2D* nScene2D::FindItemBySerial(int32_t serial) const
{
    for (auto* node = m_items.GetHead(); node; node = node->next)
        if (node->value->GetSerial() == serial)
            return node->value;
    return nullptr;
}

int32_t nScene2D::TakeSerial()
{
    // INT32_MAX is a ceiling: once reached, every later item gets INT32_MAX, and FindItemBySerial
    // then answers the first of them.
    if (m_nextSerial == INT32_MAX)
    {
        nLogHolder::Get() << "[!] The 2D scene has run out of item serial numbers.\n";
        return INT32_MAX;
    }
    return m_nextSerial++;
}

void nScene2D::ReserveSerial(int32_t serial)
{
    // Pushes the counter past a serial taken from elsewhere. For example, with the next serial 5,
    // reserving 9 makes it 10, while reserving 3 leaves it at 5. INT32_MAX stays put instead of
    // overflowing.
    if (serial >= m_nextSerial)
        m_nextSerial = serial == INT32_MAX ? INT32_MAX : serial + 1;
}

void nScene2D::LockToWindow(nItem2D* window)
{
    if (!window)
    {
        nLogHolder::Get() << "[*] Cannot lock UI to NULL window.\n";
        return;
    }
    // The previous lock is lifted first. Every sprite outside the window's subtree is then locked,
    // while the window itself is left unlocked because IsDescendantOf is true for the item itself.
    // Items that are not sprites are never touched.
    Unlock();
    for (auto* node = m_items.GetHead(); node; node = node->next)
        if (nSprite2D* sprite = AsSprite(node->value); sprite && !sprite->IsDescendantOf(window))
            sprite->AddStyle(StyleLocked);
}

void nScene2D::Unlock()
{
    for (auto* node = m_items.GetHead(); node; node = node->next)
        if (nSprite2D* sprite = AsSprite(node->value))
            sprite->RemoveStyle(StyleLocked);
}

void nScene2D::SetCursor(const char* picturePath)
{
    // The old cursor goes through DeleteItem, so its input pointers are forgotten too. A null path
    // leaves the scene without a cursor.
    if (m_cursor)
        DeleteItem(m_cursor);
    m_cursor = nullptr;
    m_cursorHiding = false;
    if (!picturePath)
        return;
    auto* cursor = new (std::nothrow) nWindow(this, nullptr, "Cursor", "Cursor");
    if (!cursor)
    {
        nLogHolder::Get() << "[!] Failed to allocate new window.\n";
        return;
    }
    // AddItem has already deleted the window if it failed.
    if (!AddItem(cursor))
        return;
    m_cursor = cursor;
    cursor->SetBackgroundPicture(picturePath);
    // A zero pivot puts the picture's top-left corner at the cursor's position.
    cursor->SetPivot(0.0f, 0.0f);
    cursor->SetStyle(StyleAlwaysOnTop | StyleResolutionInvariant);
    if (nPicture* picture = cursor->GetBackgroundPicture())
        cursor->SetSize(float(picture->GetWidth()), float(picture->GetHeight()));
}

void nScene2D::SetCursorAutoHideDelay(float seconds)
{
    m_autoHideDelay = seconds;
    // A positive delay is only stored. Zero or less cancels any hiding in progress: the command
    // list is reset and the cursor is made fully opaque and visible.
    if (seconds > 0.0f || !m_cursor)
        return;
    m_cursor->ResetCommandList();
    m_cursor->SetOpacity(1.0f);
    m_cursor->SetFlags(SpriteFlagVisible, true);
    m_cursorHiding = false;
}

bool nScene2D::SetSkin(const char* const paths[Scene2DSkinPartCount], uint32_t backgroundColor,
                       uint32_t titleColor, int32_t titleTop, int32_t titleHeight, int32_t titleSize,
                       const char* fontName)
{
    // All eight paths are checked before anything is cleared, so a missing path keeps the former
    // skin whole.
    for (uint32_t part = 0; part < Scene2DSkinPartCount; ++part)
        if (!paths || !paths[part])
        {
            nLogHolder::Get() << "[!] A 2D skin needs all eight picture paths.\n";
            return false;
        }
    ClearSkin();
    bool complete = true;
    for (uint32_t part = 0; part < Scene2DSkinPartCount; ++part)
    {
        m_skin[part] = LoadSkinPicture(nScene2DSkinPart(part), paths[part]);
        // A picture that fails to load leaves its part null, but the rest of the skin is still
        // applied; the return value then reports false.
        complete = complete && m_skin[part];
    }
    m_skinBackgroundColor = backgroundColor;
    const nSkinTitleLook former = m_titleLook;
    m_titleLook = nSkinTitleLook{titleColor, titleSize, nString(fontName ? fontName : "Default")};
    m_titleTop = titleTop;
    m_titleHeight = titleHeight;
    m_skinComplete = complete;
    // Windows composed with the former skin would keep showing it until something else changed.
    for (auto* node = m_items.GetHead(); node; node = node->next)
        if (node->value->GetType() == Item2DWindow)
            static_cast<nWindow*>(node->value)->TakeNewSkin(former);
    return complete;
}

namespace
{
const char* const SkinRoles[Scene2DSkinPartCount] = {
    "top edge",        "left edge",        "right edge",         "bottom edge",
    "top-left corner", "top-right corner", "bottom-left corner", "bottom-right corner"};
} // namespace

// A picture the skin lacks is said in one line with its role, once a run for a missing file as
// the loader says it: the skin claims the loader's line before asking for the picture.
nPicture* nScene2D::LoadSkinPicture(nScene2DSkinPart part, const char* path)
{
    if (!m_engine)
        return nullptr;
    // The normalized name is what gets tested for existence, while the path as given goes to the
    // loader.
    const nString name = nString(path).GetNormalizedPath();
    const bool missing = !nPlatform::Get().GetIOSystem().Exists(name);
    const bool news = !missing || m_engine->IsFirstMissing(name, "picture");
    nPicture* picture = m_engine->LoadPicture(path, false);
    if (!picture && news)
        nLogHolder::Get() << "[!] Skin picture '" << path << "' (the " << SkinRoles[part] << ") could not be "
                          << (missing ? "found" : "loaded") << ".\n";
    return picture;
}

void nScene2D::ClearSkin()
{
    for (nSharedPtr<nPicture>& picture : m_skin)
        picture = nullptr;
    m_skinComplete = false;
}

bool nScene2D::UnloadBitmap(const char* path)
{
    return m_engine && path && m_engine->UnloadBitmap(path);
}

int32_t nScene2D::GetSkinWidth(nScene2DSkinPart part) const
{
    const nPicture* picture = m_skin[part].Get();
    return picture ? int32_t(picture->GetWidth()) : 0;
}

int32_t nScene2D::GetSkinHeight(nScene2DSkinPart part) const
{
    const nPicture* picture = m_skin[part].Get();
    return picture ? int32_t(picture->GetHeight()) : 0;
}

bool nScene2D::SetInternalResolution(float width, float height)
{
    // `!(width > 0)` also refuses NaN; infinities are refused separately. For example, a width of
    // NaN or 0 keeps the previous resolution.
    if (!(width > 0.0f) || !(height > 0.0f) || std::isinf(width) || std::isinf(height))
    {
        nLogHolder::Get() << "[*] A 2D scene's internal resolution must be positive; it stays "
                          << m_internalWidth << " x " << m_internalHeight << ".\n";
        return false;
    }
    m_internalWidth = width;
    m_internalHeight = height;
    return true;
}

void nScene2D::SetFade(float fade)
{
    // The fade is clamped to 0..1: 1.5 becomes 1, -0.2 becomes 0, and NaN becomes 0.
    m_fade = std::isnan(fade) ? 0.0f : fade < 0.0f ? 0.0f : fade > 1.0f ? 1.0f : fade;
}

void nScene2D::SetFadeColor(int32_t red, int32_t green, int32_t blue)
{
    // Each channel maps from 0..255 onto 0..1; for example, 255 becomes 1.0 and 51 becomes 0.2.
    m_fadeColor = nColor(float(red) / 255.0f, float(green) / 255.0f, float(blue) / 255.0f, 1.0f);
}

// The offset is a translation in fractions of the internal resolution, applied after the item's
// own placement.
void nScene2D::SetLayerOffset(float x, float y)
{
    m_layerOffset = nMatrix3();
    // The offset is written into the translation entries m[6] and m[7], the same places
    // UpdateOwnMatrices uses for position. For example, x = 64 with an internal width of 1280
    // gives 0.05.
    m_layerOffset.m[6] = x / m_internalWidth;
    m_layerOffset.m[7] = y / m_internalHeight;
}
