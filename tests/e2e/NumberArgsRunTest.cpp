/*
 * End-to-end tests that write a scene and its script into a temporary directory, run the engine on
 * them and check that script natives given numbers they cannot keep (not a number, an infinity, a
 * value out of range or a code outside its set) each log one "[*]" refusal line and keep what they
 * had. RunScript puts the shared Fixture and the test's checks into OnSetup, so every check works
 * on the same camera, light, items, UI and other objects, and returns the log of a run that must
 * exit with 0. Script prints reach the log as "[S] " lines, and the tests print markers such as
 * "row 3" to tell which call a warning or value belongs to.
 */
#include "e2e/KestrunProcess.h"

#include <gtest/gtest.h>

#include <cctype>
#include <iterator>
#include <string>
#include <vector>

namespace
{
// Core data directory, passed after "-CC" on every run in this file.
const std::string CoreData = KESTRUN_DATA_DIR "/core";

// The scene names s.nut and class Main as its script, and holds the one emitter, "Sparks", that
// the Fixture finds by name; everything else the checks use is made by the Fixture at set-up.
const char* const SceneFile =
    "<NML=1.0>\n<Scene=<ScriptUnit=<Script=\"s.nut\"><Class=\"Main\">><Items=<MEmitter=<MItem=<Id=\"Sparks\">"
    "<UId=3><Active>><Emitter=<Item=<Position=<X=0.0><Y=0.0><Z=5.0>>><BirthRate=10.0><PoolSize=8>>>>>";

// What the checks work on, made in OnSetup: a camera, a light, two objects' items with collision
// shapes and a joint between them, the file's emitter, the scene's 2D layer with a window and
// widgets, the mixer, a raytracer, a picture of 8 x 8 pixels, a material, the animation sources of
// a motion the scene lacks, and numbers that are not numbers.
const char* const Fixture = R"(
local nan = 0.0 / 0.0, inf = 1.0 / 0.0;
local cam = SceneAddCamera(s, "Cam"), light = SceneAddLight(s, "Lamp"), object = SceneAddObject(s, "A");
local A = ObjectGetItem(object), B = ObjectGetItem(SceneAddObject(s, "B"));
local shape = ItemAddCollisionShape(A);
ShapeSetMass(shape, 2);
ItemAddCollisionShape(B);
ItemSetPhysicMode(A, PhysicModeDynamic);
local joint = SceneAddPointConstraint(s, "J", A, B, Vector(0, 0, 0), Vector(0, 0, 0));
local emitter = ItemCastToEmitter(SceneFindItem(s, "Sparks"));
local ui = SceneGetUI(s), window = UIAddWindow(ui, 1, 0, 0, 32, 32);
local sizer = UIAddHorizontalSizerWidget(ui, 2), spacer = UIAddSpacerWidget(ui, 3);
local text = UIAddStaticTextWidget(ui, 4, "text", ""), check = UIAddCheckWidget(ui, 5, "check", "", false);
local mixer = EngineGetMixer(g_engine), raytracer = EngineNewRaytracer(g_engine);
local picture = PictureNew();
PictureAlloc(picture, 8, 8);
local material = EngineNewMaterial(g_engine);
local sources = SceneSetMotion(s, "none", 0);
)";

// Runs the checks in OnSetup after the fixture, with the helpers before the class; the scene then
// runs three frames.
std::string RunScript(const std::string& checks, const std::string& helpers = "")
{
    // The directory stays alive until the output is returned, which covers the whole run.
    TemporaryDirectory directory;
    directory.WriteFile("s.nms", SceneFile);
    // Order of the script: helpers at top level, then the class whose OnSetup holds the Fixture
    // followed by the checks, so the checks can use the Fixture's locals. OnUpdate counts frames
    // and calls SceneEnd on the third, so the run ends by itself.
    directory.WriteFile("s.nut", helpers + "class Main {\nframes = 0;\nfunction OnSetup(s) {\n" + Fixture +
                                     checks +
                                     "\n}\nfunction OnUpdate(s) { if (++frames == 3) SceneEnd(s); }\n}\n");
    // The scene file is the first argument; the same flags are used by every scene run in this
    // file.
    const KestrunRun run =
        RunKestrun(directory.Path(), {"s.nms", "-r", "none", "-m", "none", "-CC", CoreData});
    // A non-zero exit is recorded as a failure, but the output is still returned so the caller's
    // checks run and print the log.
    EXPECT_EQ(run.exitCode, 0) << run.output;
    return run.output;
}

// One row of the first test: a call with a refused value, its warning, and a read-back showing the
// earlier value survived.
struct RefusalCase
{
    const char* call;   // made with a value the native refuses
    // Matched with a trailing newline and must appear exactly once in the whole log.
    const char* line;   // its one line
    // Script expression printed after the row's marker; rows with nothing to read back use "0"
    // with kept "0", so only their warning line is checked.
    const char* getter; // what reads the value back
    // Compared as text: the getter's printed value must equal this, e.g. "[S] row 1 1" for the
    // clock scale.
    const char* kept;   // the value it reads, as before the call
};

// Rows run one after another in one OnSetup, so a kept value reflects the Fixture and all earlier
// rows. Rows using "::made <-" or "::skinned <-" store the result in the root table, where the
// row's getter expression reads it back.
const RefusalCase RefusalCases[] = {
    {"EngineSetClockScale(g_engine, nan)",
     "[*] EngineSetClockScale: the value nan is refused; it must be from -2.14748e+06 to 2.14748e+06.",
     "EngineGetClockScale(g_engine)", "1"},
    {"EngineSetClockScale(g_engine, 1e7)",
     "[*] EngineSetClockScale: the value 1e+07 is refused; it must be from -2.14748e+06 to 2.14748e+06.",
     "EngineGetClockScale(g_engine)", "1"},
    {"print(SystemRand(inf))",
     "[*] SystemRand: the value inf is refused; it must be a number from -2147483648 to 2147483647.", "0",
     "0"},
    {"CameraSetFov(cam, nan)", "[*] CameraSetFov: the value nan is refused; it must be a finite number.",
     "CameraGetFov(cam) > 0", "true"},
    {"CameraSetAspectRatio(cam, -inf)",
     "[*] CameraSetAspectRatio: the value -inf is refused; it must be a finite number.",
     "CameraGetAspectRatio(cam)", "-1"},
    {"CameraSetClipping(cam, 0, 10)",
     "[*] CameraSetClipping: the value 0 is refused; it must be a finite number above 0.", "0", "0"},
    {"CameraSetClipping(cam, 2, 1)",
     "[*] CameraSetClipping: the value 1 is refused; it must be a finite number above 2.", "0", "0"},
    {"ShapeSetMass(shape, nan)",
     "[*] ShapeSetMass: the value nan is refused; it must be a finite number of at least 0.",
     "ShapeGetMass(shape)", "2"},
    {"ShapeSetMass(shape, -1)",
     "[*] ShapeSetMass: the value -1 is refused; it must be a finite number of at least 0.",
     "ShapeGetMass(shape)", "2"},
    {"ItemSetRotationOrder(A, 99)",
     "[*] ItemSetRotationOrder: the value 99 is refused; it must be one of the codes 0 to 6.",
     "ItemGetRotationOrder(A)", "4"},
    {"ItemSetPhysicMode(A, -1)",
     "[*] ItemSetPhysicMode: the value -1 is refused; it must be one of the codes 0 to 3.",
     "ItemGetPhysicMode(A)", "3"},
    {"ItemSetOpacity(A, nan)", "[*] ItemSetOpacity: the value nan is refused; it must be a finite number.",
     "ItemGetOpacity(A)", "1"},
    {"LightSetType(light, 99)",
     "[*] LightSetType: the value 99 is refused; it must be one of the codes 0 to 3.", "LightGetType(light)",
     "1"},
    {"LightSetRange(light, -5)",
     "[*] LightSetRange: the value -5 is refused; it must be a finite number of at least 0.",
     "LightGetRange(light) >= 0", "true"},
    {"LightSetDiffuseIntensity(light, inf)",
     "[*] LightSetDiffuseIntensity: the value inf is refused; it must be a finite number.",
     "LightGetDiffuseIntensity(light)", "1"},
    {"SceneSetFog(s, true, Vector(1, 0, 0), nan, 10)",
     "[*] SceneSetFog: the value nan is refused; it must be a finite number of at least 0.",
     "SceneGetFogFar(s)", "0"},
    {"SceneSetAmbientIntensity(s, nan)",
     "[*] SceneSetAmbientIntensity: the value nan is refused; it must be a finite number.",
     "SceneGetAmbientIntensity(s) >= 0", "true"},
    {"WindowSetOpacity(window, nan)",
     "[*] WindowSetOpacity: the value nan is refused; it must be a finite number.",
     "WindowGetOpacity(window)", "1"},
    {"WidgetSetHAlign(UIAddSpacerWidget(ui, 1), 2.5)",
     "[*] WidgetSetHAlign: the value 2.5 is refused; it must be one of the codes 0 to 5.", "0", "0"},
    {"MixerChannelSetPitch(mixer, 0, -1)",
     "[*] MixerChannelSetPitch: the value -1 is refused; it must be from 0 to 255.", "0", "0"},
    {"LightSetDiffuseColor(light, Vector(nan, 0, 0))",
     "[*] LightSetDiffuseColor: the value (nan, 0, 0, 1) is refused; it must be a vector of finite numbers.",
     "LightGetDiffuseColor(light).x", "1"},
    {"print(ObjectIsValid(UIAddWindow(ui, 2, nan, 0, 8, 8)))",
     "[*] UIAddWindow: the value nan is refused; it must be a finite number.", "0", "0"},
    {"::made <- SceneAddPointConstraint(s, \"K\", A, B, Vector(nan, 0, 0), Vector(0, 0, 0))",
     "[*] SceneAddPointConstraint: the value (nan, 0, 0, 1) is refused; it must be a vector of finite "
     "numbers.",
     "ObjectIsValid(made)", "false"},
    {"ItemSetLinearVelocity(A, Vector(inf, 0, 0))",
     "[*] ItemSetLinearVelocity: the value (inf, 0, 0, 1) is refused; it must be a vector of finite numbers.",
     "ItemGetLinearVelocity(A).x", "0"},
    {"A.setAngularVelocity(Vector(0, nan, 0))",
     "[*] setAngularVelocity: the value (0, nan, 0, 1) is refused; it must be a vector of finite numbers.",
     "A.angularVelocity().y", "0"},
    {"MaterialStageSetChannel(material, 0, 999)",
     "[*] MaterialStageSetChannel: the value 999 is refused; it must be one of the codes 0 to 10.",
     "MaterialStageGetChannel(material, 0) == MaterialStageGetChannel(EngineNewMaterial(g_engine), 0)",
     "true"},
    {"WindowSetStyle(window, nan)",
     "[*] WindowSetStyle: the value nan is refused; it must be a number from -2147483648 to 2147483647.",
     "WindowGetStyle(window) == WindowGetStyle(UIAddWindow(ui, 3, 0, 0, 8, 8))", "true"},
    {"SizerSetBorderSize(sizer, 0, 0, 0, -inf)",
     "[*] SizerSetBorderSize: the value -inf is refused; it must be a number from -1048576 to 1048576.", "0",
     "0"},
    {"::skinned <- UISetSkin(ui, \"t\", \"l\", \"r\", \"b\", \"tl\", \"tr\", \"bl\", \"br\", 0, 0, 0, "
     "2147483647, 16, \"Default\")",
     "[*] UISetSkin: the value 2147483647 is refused; it must be a number from -1048576 to 1048576.", "skinned",
     "false"},
    {"PictureSetPixel(picture, nan, 0, Vector(1, 1, 1, 1))",
     "[*] PictureSetPixel: the value nan is refused; it must be a finite number.",
     "PictureGetPixel(picture, 0, 0).x", "0"},
};

// Each call is refused with its one line and the getter reads what was there before; the checks run
// one after another in one scene.
TEST(NumberArgsRun, NumbersOutsideWhatANativeAcceptsAreRefusedAndTheOldValueKept)
{
    // All rows are joined into one script, so the engine runs just once for the whole table.
    std::string checks;
    // Each row becomes "call;" followed by print("row N " + (getter)). The getter is in
    // parentheses because "+" binds tighter than comparisons, so without them "CameraGetFov(cam) >
    // 0" would compare the joined string with 0.
    for (size_t index = 0; index < std::size(RefusalCases); ++index)
        checks += std::string(RefusalCases[index].call) + ";\nprint(\"row " + std::to_string(index) +
                  " \" + (" + RefusalCases[index].getter + "));\n";
    // One run serves every row; its log is checked row by row below.
    const std::string output = RunScript(checks);
    for (size_t index = 0; index < std::size(RefusalCases); ++index)
    {
        // The index matches the N in the printed marker "row N".
        const RefusalCase& c = RefusalCases[index];
        // A failure names the call of the row it comes from.
        SCOPED_TRACE(c.call);
        // Exactly one: a refused call must not warn twice, and a missing warning fails too.
        EXPECT_EQ(CountOccurrences(output, std::string(c.line) + "\n"), 1u) << output;
        // The old value proves the refusal changed nothing, e.g. ShapeGetMass still gives 2 from
        // the Fixture's ShapeSetMass.
        EXPECT_TRUE(HasLine(output, "[S] row " + std::to_string(index) + " " + c.kept)) << output;
    }
    // Printed by the UIAddWindow row, whose window with a nan position is not made, so
    // ObjectIsValid gives false.
    EXPECT_TRUE(HasLine(output, "[S] false")) << output; // the window with no place to stand
}

// The project's layers are kept in z order: a layer without a usable one is not added, and a layer
// keeps its order when given one that is no number.
TEST(NumberArgsRun, ProjectLayersNeedAnOrderThatIsANumber)
{
    // Runs a project rather than a scene, so it builds its own files instead of calling RunScript.
    TemporaryDirectory directory;
    // The project names p.nut and class Game as its script unit.
    directory.WriteFile(
        "game.ngp",
        "<NML=1.0>\n<Environment=<Name=\"Numbers\"><ScriptUnit=<Script=\"p.nut\"><Class=\"Game\">>>");
    // An empty scene, instantiated twice by the script so each layer has one.
    directory.WriteFile("e.nms", "<NML=1.0>\n<Scene=<Items>>");
    // Layer refused for nan order prints "added false"; the second layer gets order 2, then -inf
    // is refused for it and inf for all 2D layer offsets, so its order still reads 2. ProjectEnd
    // closes the run from set-up.
    directory.WriteFile("p.nut", R"(
class Game {
    function OnSetup(p) {
        local nan = 0.0 / 0.0, inf = 1.0 / 0.0;
        print("added " + ObjectIsValid(ProjectAddLayer(p, ProjectInstantiateScene(p, "e.nms"), nan)));
        local layer = ProjectAddLayer(p, ProjectInstantiateScene(p, "e.nms"), 2);
        ProjectLayerSetZOrder(layer, -inf);
        ProjectSetAll2DLayerOffset(p, inf, 0);
        print("order " + ProjectLayerGetZOrder(layer));
        ProjectEnd(p);
    }
}
)");
    // The project file with "-P" replaces the scene file of the scene runs.
    const KestrunRun run =
        RunKestrun(directory.Path(), {"game.ngp", "-P", "-r", "none", "-m", "none", "-CC", CoreData});
    EXPECT_EQ(run.exitCode, 0) << run.output;
    // The script's only two prints, in order: no layer was added for nan, and the order stayed at
    // 2.
    EXPECT_EQ(ScriptLines(run.output), (std::vector<std::string>{"added false", "order 2"})) << run.output;
    // Each of the three refused calls must have written its warning.
    for (const char* line :
         {"[*] ProjectAddLayer: the value nan is refused; it must be a finite number.",
          "[*] ProjectLayerSetZOrder: the value -inf is refused; it must be a finite number.",
          "[*] ProjectSetAll2DLayerOffset: the value inf is refused; it must be a finite number."})
        EXPECT_TRUE(HasLine(run.output, line)) << line << "\n" << run.output;
}

// Every native and method of the scene run that keeps a number, or a colour, a place or a size, with
// "v" where the number goes (one row per number); the others get values they accept.
const char* const NumberCalls[] = {
    "AnimationSourceSetLoop(sources, v, 1)",
    "AnimationSourceSetLoop(sources, 0, v)",
    "AnimationSourceSetClock(sources, v)",
    "AnimationSourceSetClockScale(sources, v)",
    "AnimationSourceSetWeight(sources, v, 1)",
    "AnimationSourceSetWeight(sources, 1, v)",
    "CameraSetFov(cam, v)",
    "CameraSetFStop(cam, v)",
    "CameraSetFocalDistance(cam, v)",
    "CameraSetAspectRatio(cam, v)",
    "CameraSetClipping(cam, v, 100)",
    "CameraSetClipping(cam, 1, v)",
    "EmitterSetBirthRateScale(emitter, v)",
    "EmitterSetBirthSizeScale(emitter, v)",
    "EmitterSetBirthSpeedScale(emitter, v)",
    "EmitterSetBirthOpacityScale(emitter, v)",
    "EngineSetClockScale(g_engine, v)",
    "EngineSetFixedDeltaFrame(g_engine, v)",
    "EngineSetFixedFramerateCorrection(g_engine, v)",
    "EngineCreateCanvasTexture(g_engine, v, 8)",
    "EngineCreateTexture(g_engine, 8, v, false)",
    "ItemSetPriority(A, v)",
    "ItemSetOpacity(A, v)",
    "ItemSetAlpha(A, v)",
    "ItemSetScriptLogicFrequency(A, v)",
    "ItemSetLinearDamping(A, v)",
    "ItemSetAngularDamping(A, v)",
    "ItemSetGravityScale(A, v)",
    "ItemPhysicVehicleSetForce(A, 0, v)",
    "ItemPhysicVehicleSetBrake(A, 0, v)",
    "ItemPhysicVehicleSetSteering(A, 0, v)",
    "LightSetDiffuseIntensity(light, v)",
    "LightSetSpecularIntensity(light, v)",
    "LightSetConeAngle(light, v)",
    "LightSetEdgeAngle(light, v)",
    "LightSetRange(light, v)",
    "LightSetVolumeRange(light, v)",
    "MixerSetGain(mixer, v)",
    "MixerChannelSetGain(mixer, 0, v)",
    "MixerChannelSetPitch(mixer, 0, v)",
    "MixerChannelSetPanning(mixer, 0, v)",
    "PictureLine(picture, v, 0, 4, 4, Vector(1, 1, 1, 1))",
    "PictureSetPixel(picture, v, 0, Vector(1, 1, 1, 1))",
    "PictureGetPixel(picture, v, v)",
    "RaytracerSetAntialias(raytracer, true, 2, v, false)",
    "RendererClearFrame(g_render, v, 0, 0)",
    "RendererSetFog(g_render, true, Vector(1, 1, 1, 1), v, 10)",
    "RendererSetFog(g_render, true, Vector(1, 1, 1, 1), 1, v)",
    "RendererSetGlobalAspectRatio(g_render, v)",
    "RendererSetViewport(g_render, v, 0, 1, 1)",
    "RendererSetViewport(g_render, 0, 0, 1, v)",
    "SceneSetAmbientIntensity(s, v)",
    "SceneSetFog(s, true, Vector(1, 0, 0), v, 10)",
    "SceneSetFog(s, true, Vector(1, 0, 0), 1, v)",
    "SceneSetMotion(s, \"none\", v)",
    "SceneSetMotionAdd(s, \"none\", v)",
    "SceneSuspendScriptUpdate(s, v)",
    "SceneSetPhysicFrequency(s, v)",
    "ShapeSetSphere(shape, v)",
    "ShapeSetCapsule(shape, v, 1)",
    "ShapeSetCapsule(shape, 1, v)",
    "ShapeSetCylinder(shape, v, 1)",
    "ShapeSetCylinder(shape, 1, v)",
    "ShapeSetMass(shape, v)",
    "ShapeSetFriction(shape, v, 1)",
    "ShapeSetFriction(shape, 1, v)",
    "ShapeSetRestitution(shape, v)",
    "SystemSeedRand(v)",
    "SystemRand(v)",
    "UISetInternalResolution(ui, v, 480)",
    "UISetCursorAutoHideDelay(ui, v)",
    "UISetGlobalFadeEffect(ui, v)",
    "UISetGlobalFadeColor(ui, v, 0, 0)",
    "UIAddSprite(ui, 9, NullTexture, v, 0, 8, 8)",
    "UIAddSprite(ui, 9, NullTexture, 0, 0, 8, v)",
    "UIAddWindow(ui, v, v, 0, 8, 8)",
    "UIAddWindow(ui, 9, 0, 0, v, 8)",
    "UIAddBitmapWindow(ui, 9, \"\", 0, v, 8, 8)",
    "UIAddCanvasWidget(ui, 9, v, 8)",
    "UIAddHorizontalSizerWidget(ui, v)",
    "UIAddVerticalSizerWidget(ui, v)",
    "UIAddContainerWidget(ui, v)",
    "UIAddSpacerWidget(ui, v)",
    "UIAddBitmapWidget(ui, v, \"\")",
    "UIAddStaticTextWidget(ui, v, \"t\", \"\")",
    "UIAddCheckWidget(ui, v, \"c\", \"\", true)",
    "WindowSetZOrder(window, v)",
    "WindowGetChild(window, v)",
    "WindowSetPosition(window, v, 0)",
    "WindowSetPosition(window, 0, v)",
    "WindowSetRotation(window, v)",
    "WindowSetSize(window, v, 8)",
    "WindowSetSize(window, 8, v)",
    "WindowSetPivot(window, v, 0)",
    "WindowSetScale(window, v, 1)",
    "WindowSetOpacity(window, v)",
    "WindowSetStyle(window, v)",
    "WindowAddStyle(window, v)",
    "WindowRemoveStyle(window, v)",
    "WindowSetBackgroundColor(window, v)",
    "WindowSetEventHandler(window, v, function(e, t) {})",
    "WindowSetEventHandlerWithContext(window, v, null, function(e, t) {})",
    "WidgetSetEventHandler(spacer, v, function(e, t) {})",
    "WidgetSetEventHandlerWithContext(spacer, v, null, function(e, t) {})",
    "WidgetSetHAlign(spacer, v)",
    "WidgetSetVAlign(spacer, v)",
    "WidgetSetFormattingSize(spacer, v, 1)",
    "WidgetSetFormattingSize(spacer, 1, v)",
    "SizerSetBorderSize(sizer, v, 0, 0, 0)",
    "ContainerAddWidget(UIAddContainerWidget(ui, 8), spacer, v, 0, 4, 4)",
    "TextSetAlignment(text, v)",
    "TextSetFormat(text, v)",
    "TextSetSize(text, v)",
    "TextSetColor(text, v, 0, 0, 255)",
    "CheckWidgetSetLabelSize(check, v)",
    "LightSetDiffuseColor(light, Vector(v, 0, 0))",
    "LightSetSpecularColor(light, Vector(0, v, 0))",
    "ShapeSetBox(shape, Vector(v, 1, 1))",
    "ShapeSetPosition(shape, Vector(v, 0, 0))",
    "ShapeSetRotation(shape, Vector(0, 0, v))",
    "SceneSetAmbientColor(s, Vector(v, 0, 0))",
    "SceneSetBackgroundColor(s, Vector(0, 0, v))",
    "SceneSetFog(s, true, Vector(v, 0, 0), 1, 10)",
    "RendererSetFog(g_render, true, Vector(v, 1, 1, 1), 1, 10)",
    "ItemSetPosition(A, Vector(v, 0, 0))",
    "ItemSetRotation(A, Vector(0, v, 0))",
    "ItemSetScale(A, Vector(v, 1, 1))",
    "ItemSetGravity(A, Vector(v, 0, 0))",
    "ItemPhysicSetLinearFactor(A, Vector(v, 1, 1))",
    "ItemPhysicSetAngularFactor(A, Vector(1, v, 1))",
    "ItemApplyLinearForce(A, Vector(v, 0, 0))",
    "ItemApplyForce(A, Vector(v, 0, 0), Vector(1, 0, 0))",
    "ItemApplyForce(A, Vector(0, 0, 0), Vector(v, 0, 0))",
    "ItemApplyLinearImpulse(A, Vector(0, v, 0))",
    "ItemApplyImpulse(A, Vector(0, 0, 0), Vector(0, v, 0))",
    "ItemApplyTorque(A, Vector(0, 0, v))",
    "ItemSetLinearVelocity(A, Vector(v, 0, 0))",
    "ItemSetAngularVelocity(A, Vector(v, 0, 0))",
    "ItemSetPhysicPosition(A, Vector(v, 0, 0))",
    "ItemSetPhysicRotation(A, Vector(0, v, 0))",
    "ItemPhysicResetTransformation(A, Vector(v, 0, 0), Vector(0, 0, 0))",
    "ItemPhysicResetTransformation(A, Vector(0, 0, 0), Vector(0, v, 0))",
    "SceneSetGravity(s, Vector(0, v, 0))",
    "SceneAddPointConstraint(s, \"K\", A, B, Vector(v, 0, 0), Vector(0, 0, 0))",
    "SceneAddPointConstraint(s, \"K\", A, B, Vector(0, 0, 0), Vector(0, 0, v))",
    "ConstraintSetPivotA(joint, Vector(v, 0, 0))",
    "ConstraintSetPivotB(joint, Vector(0, v, 0))",
    "MaterialSetDiffuse(material, Vector(v, 0, 0, 1))",
    "PictureFill(picture, Vector(v, 0, 0, 1))",
    "A.setPosition(Vector(v, 0, 0))",
    "A.setRotation(Vector(0, v, 0))",
    "A.setLinearVelocity(Vector(v, 0, 0))",
    "A.setAngularVelocity(Vector(0, 0, v))",
    "A.applyLinearImpulse(Vector(v, 0, 0))",
    "A.applyImpulse(Vector(v, 0, 0), Vector(0, 0, 0))",
    "A.applyImpulse(Vector(0, 0, 0), Vector(v, 0, 0))",
    "A.applyLinearForce(Vector(v, 0, 0))",
    "A.applyForce(Vector(0, 0, 0), Vector(v, 0, 0))",
    "A.setLinearFactor(Vector(v, 1, 1))",
    "A.setAngularFactor(Vector(1, 1, v))",
    "s.setPhysicsFrequency(v)",
    "shape.setMass(v)",
    "shape.setStaticFriction(v)",
    "shape.setDynamicFriction(v)",
    "shape.setRestitution(v)",
    "shape.setPosition(Vector(v, 0, 0))",
    "shape.setBox(Vector(v, 1, 1))",
    "shape.setSphere(v)",
    "shape.setCapsule(v, 1)",
    "shape.setCylinder(1, v)",
    "GeometryTemplate().pushVertex(Vector(v, 0, 0))",
    "GeometryTemplate().setVertexMergeThreshold(v)",
};

// Natives whose number only shapes an answer (a ray's length not above 0 stands for its default), or
// that have nothing to keep it in here (the item plays no motion, the joint has no strength).
const char* const NumberUses[] = {
    "CameraScreenToWorld(cam, v, v)",
    "CameraScreenToWorldPlane(cam, 0, 0, v)",
    "Pow(v, 2.0)",
    "ItemMotionSlotSetTime(A, 0, v)",
    "ItemMotionSlotSetClockScale(A, 0, v)",
    "ItemMotionSetClockScale(A, v)",
    "ObjectSetSkinMotionClockScale(object, v)",
    "SceneSetItemDeletionDelay(s, v)",
    "SceneCollisionRaytrace(s, Vector(0, 0, 0), Vector(0, 0, 1), 0, 0, v)",
    "SceneRaytraceTriggerList(s, Vector(0, 0, 0), Vector(0, 0, 1), v)",
    "ConstraintSetStrength(joint, v)",
};

// What the groups of those natives read back as numbers or vectors.
const char* const NumberGetters[] = {
    "CameraGetFov(cam)",
    "CameraGetAspectRatio(cam)",
    "LightGetDiffuseIntensity(light)",
    "LightGetSpecularIntensity(light)",
    "LightGetConeAngle(light)",
    "LightGetEdgeAngle(light)",
    "LightGetRange(light)",
    "LightGetVolumeRange(light)",
    "ItemGetOpacity(A)",
    "ItemGetPosition(A)",
    "ItemGetScriptLogicFrequency(A)",
    "ItemGetMass(A)",
    "ItemGetGravity(A)",
    "ItemGetLinearVelocity(A)",
    "ShapeGetMass(shape)",
    "ShapeGetPosition(shape)",
    "SceneGetAmbientIntensity(s)",
    "SceneGetFogNear(s)",
    "SceneGetFogFar(s)",
    "SceneGetPhysicFrequency(s)",
    "EngineGetClockScale(g_engine)",
    "AnimationSourceGetClock(sources)",
    "UIGetInternalResolution(ui)",
    "WindowGetZOrder(window)",
    "WindowGetPosition(window)",
    "WindowGetSize(window)",
    "WindowGetPivot(window)",
    "WindowGetOpacity(window)",
    "RendererGetFogNear(g_render)",
    "RendererGetFogFar(g_render)",
    "RendererGetGlobalAspectRatio(g_render)",
    "RendererGetViewport(g_render)",
    "LightGetDiffuseColor(light)",
    "LightGetSpecularColor(light)",
    "ShapeGetRotation(shape)",
    "SceneGetAmbientColor(s)",
    "SceneGetBackgroundColor(s)",
    "SceneGetFogColor(s)",
    "ItemGetRotation(A)",
    "ItemGetScale(A)",
    "ItemGetAngularVelocity(A)",
    "ItemGetPhysicPosition(A)",
    "ItemGetPhysicRotation(A)",
    "A.linearVelocity()",
    "A.angularVelocity()",
    "shape.mass()",
    "shape.restitution()",
    "ConstraintGetPivotA(joint)",
    "ConstraintGetPivotB(joint)",
    "MaterialGetDiffuse(material)",
    "PictureGetPixel(picture, 0, 0)",
};

// The call of a row with each value that is no number: "v" where it stands alone.
std::string WithValue(const char* call, const std::string& bad)
{
    // Works on a copy, so the rows in the tables are reused for each bad value.
    std::string text = call;
    // After a replacement "at" has been moved to the last inserted character, so the next search
    // starts after the inserted text.
    for (size_t at = text.find('v'); at != std::string::npos; at = text.find('v', at + 1))
    {
        // A "v" counts only if neither neighbour is a letter or digit, so names such as "Gravity"
        // or "Canvas" stay whole while the "v" in "(v, 0)" is replaced. The cast to unsigned char
        // keeps isalnum in its defined range.
        const bool standsAlone =
            (at == 0 || !isalnum(static_cast<unsigned char>(text[at - 1]))) &&
            (at + 1 == text.size() || !isalnum(static_cast<unsigned char>(text[at + 1])));
        if (standsAlone)
        {
            // E.g. "Vector(v, 0, 0)" with "-inf" becomes "Vector(-inf, 0, 0)"; every standalone
            // "v" in a call is replaced, as in "PictureGetPixel(picture, v, v)".
            text.replace(at, 1, bad);
            // Together with the loop's +1 this skips the whole replacement: for "-inf", at moves 3
            // on, then 1 more.
            at += bad.size() - 1;
        }
    }
    return text;
}

// The "[*]" lines of the log between the script line "[S] <marker>" and the next script line.
size_t WarningsAfter(const std::string& output, const std::string& marker)
{
    // The marker ends with a newline, so "row nan 3" does not match the line "[S] row nan 30".
    const size_t start = output.find("[S] " + marker + "\n");
    // A marker that never printed gives 0, so the caller's check for exactly one warning fails.
    if (start == std::string::npos)
        return 0;
    // Starting one past the marker finds the next script line, which ends this row's segment; if
    // there is none the segment runs to the end of the log.
    const size_t end = output.find("[S] ", start + 1);
    // Each warning line is preceded by a newline, so counting "\n[*] " counts warning lines
    // starting inside the segment, including the first one right after the marker's own newline.
    return CountOccurrences(output.substr(start, end == std::string::npos ? end : end - start), "\n[*] ");
}

// Every native that keeps a number gets not a number and both infinities, and refuses each with
// exactly one line; those whose number only shapes an answer get them too. The scene runs its
// frames, the run ends by itself (the sanitizers watch it) and no getter reads back a number that
// is not finite.
TEST(NumberArgsRun, NoNumberNativeKeepsANumberThatIsNotFinite)
{
    // Script expressions, not literal text: nan and inf are locals made at the start of the
    // Fixture, and "-inf" negates inf.
    const std::string bads[] = {"nan", "inf", "-inf"};
    std::string checks;
    // Each bad value sweeps every row, so one call meets all three values in a single scene.
    for (const std::string& bad : bads)
    {
        // Each row prints "row <value> <index>" before its call, and the try makes any thrown
        // error print an "error" line instead of stopping the sweep.
        for (size_t row = 0; row < std::size(NumberCalls); ++row)
            checks += "print(\"row " + bad + " " + std::to_string(row) + "\");\ntry { " +
                      WithValue(NumberCalls[row], bad) + "; } catch (error) { print(\"error \" + error); }\n";
        // These calls share the marker "use", so their warnings are not counted; they must only
        // not throw nor leave a value that is not finite.
        for (const char* call : NumberUses)
            checks += "print(\"use\");\ntry { " + WithValue(call, bad) +
                      "; } catch (error) { print(\"error \" + error); }\n";
    }
    // Getters run once, after all three sweeps, so they read whatever the calls left. A failing
    // getter prints "no answer" rather than ending OnSetup.
    for (const char* getter : NumberGetters)
        checks += std::string("try { if (!Finite(") + getter + ")) print(\"not finite: " + getter +
                  "\"); } catch (error) { print(\"no answer: " + getter + " \" + error); }\n";
    // Printed last, so its presence shows that OnSetup ran to the end.
    checks += "print(\"swept\");\n";
    // Finite is defined before the class so the checks can call it. For a float, value - value is
    // 0 only when finite: 2.0 - 2.0 gives 0, while nan - nan and inf - inf give nan, which is not
    // equal to 0. A Vector needs all four parts finite; any other type counts as finite.
    const std::string output = RunScript(checks, R"(
function Finite(value) {
    if (typeof value == "float") return value - value == 0;
    if (typeof value == "Vector") return Finite(value.x) && Finite(value.y) && Finite(value.z) && Finite(value.w);
    return true;
}
)");
    // Without "swept" the per-row counts below would not show where the script stopped.
    EXPECT_TRUE(HasLine(output, "[S] swept")) << output;
    // Every row and value must show exactly one warning in its segment, e.g. "row inf 12" for
    // EmitterSetBirthRateScale(emitter, inf).
    for (const std::string& bad : bads)
        for (size_t row = 0; row < std::size(NumberCalls); ++row)
            EXPECT_EQ(WarningsAfter(output, "row " + bad + " " + std::to_string(row)), 1u)
                << WithValue(NumberCalls[row], bad);
    // No call, use or getter may throw.
    EXPECT_EQ(output.find("[S] error"), std::string::npos) << output;
    // No getter may read back nan or an infinity.
    EXPECT_EQ(output.find("[S] not finite"), std::string::npos) << output;
    // Getters that throw print "no answer", which must not appear.
    EXPECT_EQ(output.find("[S] no answer"), std::string::npos) << output;
}

} // namespace
