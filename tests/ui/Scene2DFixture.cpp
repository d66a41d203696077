/*
 * A test fixture for a 2D UI scene. The constructor opens a 1280 x 720 renderer, starts a script
 * VM with a native Describe function, and builds the scene wired to the engine, the VM and a
 * mouse. Tests then move the pointer through the mouse and render a frame, run script text written
 * to numbered files, add windows or sprites, and read back the lines that scripts printed to the
 * log. The destructor tears down in reverse order.
 */
#include "ui/Scene2DFixture.h"

#include "script/binding/nScriptRegistrar.h"
#include "script/nCObject.h"
#include "script/nObjectType.h"
#include "ui/nItem2D.h"

#include <cmath>

namespace
{
constexpr int WindowExtent = 65535; // client size that makes the pointer equal to the axis value

// Script-callable. It returns "type:detail", where detail is "null", the window's name or the
// widget's id; other types get an empty detail. A value that is not a handle raises a script
// error.
SQInteger Describe(HSQUIRRELVM vm)
{
    int32_t type = 0;
    void* object = nullptr;
    if (!GetCObjectType(vm, 2, type) || !GetCObject(vm, 2, object, 0))
        return sq_throwerror(vm, "not a handle");
    std::string text = std::to_string(type) + ":";
    if (!object)
        text += "null";
    else if (type == ObjectTypeWindow)
        text += static_cast<nItem2D*>(object)->GetName().GetText();
    else if (type == ObjectTypeWidget)
        text += std::to_string(static_cast<nWidget*>(object)->GetId());
    sq_pushstring(vm, text.c_str(), -1);
    return 1;
}
} // namespace

void FlatWidget::Draw(nPicture& picture, int32_t x1, int32_t y1, int32_t x2, int32_t y2)
{
    ++draws;
    SetRect(nRect{x1, y1, x2, y2});
    // The rectangle is clamped to the picture, so parts off-screen are skipped and writes stay
    // inside the pixel buffer.
    for (int32_t y = std::max(y1, 0); y < std::min(y2, int32_t(picture.GetHeight())); ++y)
        for (int32_t x = std::max(x1, 0); x < std::min(x2, int32_t(picture.GetWidth())); ++x)
            *reinterpret_cast<uint32_t*>(picture.GetPixelAddress(uint32_t(x), uint32_t(y))) = m_pixel;
    SetDirty(false);
}

Scene2DFixture::Scene2DFixture()
{
    renderer.Open(1280, 720, 32, true, nullptr);
    engine.renderer = &renderer;
    engine.deltaFrame = 0.02f;
    engine.rawDeltaFrame = 0.02f;
    EXPECT_TRUE(vm.Open());
    DeclareCObjectClass(vm.GetHandle());
    static const nNativeEntry native{"Describe", Describe, ".x"};
    RegisterNative(vm.GetHandle(), native);
    scene = new nScene2D(&engine, &vm, "ui");
    scene->SetMouse(&mouse);
}

Scene2DFixture::~Scene2DFixture()
{
    // The scene was built with a pointer to the VM, so it is deleted while the VM is still open.
    delete scene;
    vm.Close();
}

void Scene2DFixture::PlaceMouse(int axisX, int axisY, bool left, bool right, bool middle)
{
    source.pointer = {axisX, axisY, WindowExtent, WindowExtent, left, right, middle};
    mouse.Update();
}

// The inverse of the scene's cursor mapping for 1280 x 720 and the default resolution, aimed at
// the middle of the pixel.
void Scene2DFixture::Frame(int32_t x, int32_t y, bool left, bool right, bool middle)
{
    // Here stretch is 1.7778 / 1.3333 = 1.3333. For x = 640: (640.5 / 1280 - 0.5) / 1.3333 =
    // 0.000293, so nx is 0.500293, which gives an axis value of 32787.
    const double stretch = (1280.0 / 720.0) / (1280.0 / 960.0);
    const double nx = 0.5 + ((x + 0.5) / 1280.0 - 0.5) / stretch;
    const double ny = (y + 0.5) / 960.0;
    PlaceMouse(int(std::lround(nx * 65536.0)), int(std::lround(ny * 65536.0)), left, right, middle);
    scene->Render(true);
    // A failed assertion returns from this helper only, and the calling test goes on.
    ASSERT_EQ(scene->GetInput().x, x);
    ASSERT_EQ(scene->GetInput().y, y);
}

void Scene2DFixture::RunScript(const std::string& text)
{
    // The counter gives each script its own file, so earlier scripts are not overwritten.
    const std::string name = "script" + std::to_string(scripts++) + ".nut";
    files.Write(name, text);
    ASSERT_TRUE(vm.RunFile(nString(name.c_str()), false));
}

nScriptObject* Scene2DFixture::Function(const std::string& name)
{
    return vm.GetObject(name.c_str(), nullptr);
}

nWindow* Scene2DFixture::AddWindow(const char* name, float x, float y, float width, float height)
{
    const float position[2] = {x, y};
    const float size[2] = {width, height};
    auto* window = new nWindow(scene, nullptr, name, "Window", position, size);
    scene->AddItem(window);
    return window;
}

nSprite2D* Scene2DFixture::AddSprite(const char* name, float x, float y, float width, float height)
{
    const float position[2] = {x, y};
    const float size[2] = {width, height};
    auto* sprite = new nSprite2D(scene, nullptr, nullptr, name, position, size);
    scene->AddItem(sprite);
    return sprite;
}

std::vector<std::string> Scene2DFixture::ScriptLines() const
{
    std::vector<std::string> lines;
    size_t at = 0;
    // Each "[S] " marker yields the text after it, up to the newline. For example, "[S] event 1
    // 13:left\n" gives "event 1 13:left". A final line without a newline is kept whole, and then
    // the search stops.
    while ((at = log.text.find("[S] ", at)) != std::string::npos)
    {
        const size_t end = log.text.find('\n', at);
        lines.push_back(log.text.substr(at + 4, end - at - 4));
        at = end;
    }
    return lines;
}
