/*
 * Gives the settings that particles of one model share. These are a material, a lifetime, a
 * damping factor, gravity, and six curves over a particle's life for angle, size, the three colour
 * channels and opacity. The constructor gives each curve the value it yields while it has no
 * knots. ParseTag reads a "ParticleModel" block child by child and marks the model changed.
 * SerializeTag writes the same children back, each curve under a holder named after it, so that a
 * saved model reads back through ParseTag.
 */
#include "engine/items/nParticleModel.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "core/math/nCurvePoint.h"
#include "core/nml/nMetaFile.h"
#include "core/nml/nMetaTag.h"
#include "engine/items/nItemTags.h"

namespace
{
constexpr const char* Block = "ParticleModel";
// This table is indexed by curve number, and FindCurve, GetCurveName and SerializeTag all rely on
// that. The order must follow the model's curve constants.
constexpr const char* CurveNames[nParticleModel::CurveCount] = {"AngleCurve", "SizeCurve", "RedCurve",
                                                                "GreenCurve", "BlueCurve", "OpacityCurve"};
// What each curve gives while it has no knot.
constexpr float CurveDefaults[nParticleModel::CurveCount] = {0.0f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f};

int FindCurve(const nString& name)
{
    for (int curve = 0; curve < nParticleModel::CurveCount; ++curve)
        if (name == CurveNames[curve])
            return curve;
    // Any other child name gives -1, which lets ParseTag try its fixed names and then log the
    // child as unknown.
    return -1;
}
} // namespace

// Particle models are tracked allocations of the general category, freed through the matching
// operator delete.
void* nParticleModel::operator new(size_t size) noexcept
{
    return MemNew(size, MemCategoryGeneral);
}

void nParticleModel::operator delete(void* memory) noexcept
{
    MemDelete(memory, MemCategoryGeneral);
}

// A model read without a "Material" keeps the engine's own, drawn by the map of its stages.
nParticleModel::nParticleModel(nEngineServices* engine) : material(engine)
{
    material.BuildShaderMapFromStages();
    for (int curve = 0; curve < CurveCount; ++curve)
        curves[curve].SetDefaultValue(CurveDefaults[curve]);
}

nParticleModel::~nParticleModel() = default;

const char* nParticleModel::GetCurveName(int curve)
{
    // A number out of range gives an empty name rather than reading past the table.
    return curve >= 0 && curve < CurveCount ? CurveNames[curve] : "";
}

// A single colour key adds one knot at the same time to the red, green, blue and opacity curves.
bool nParticleModel::AddColorKey(float time, float red, float green, float blue, float alpha)
{
    const float values[4] = {red, green, blue, alpha};
    const int targets[4] = {CurveRed, CurveGreen, CurveBlue, CurveOpacity};
    bool added = true;
    for (int index = 0; index < 4; ++index)
    {
        auto* knot = new nCurvePoint(time, values[index]);
        if (!curves[targets[index]].AddKnot(knot))
        {
            // The curve keeps a knot it accepted. A refused knot is deleted here, and the other
            // channels keep the knots they took, so a false result can leave a partial key.
            delete knot;
            added = false;
        }
    }
    return added;
}

bool nParticleModel::ParseTag(nMetaFile& file, nMetaTag& tag)
{
    // The name is taken from the file before the block is checked, so even a rejected block
    // renames the model.
    name = file.GetFileName();
    if (!CheckBlockName(tag, Block, "Could not parse particle model. Root tag id is incorrect ("))
        return false;
    nLinkedListIterator iterator;
    while (nMetaTag* child = tag.GetNextChild(iterator))
    {
        const nString& childName = child->GetName();
        const int curve = FindCurve(childName);
        if (childName == "Material")
            material.ParseTag(file, *child);
        else if (childName == "TTL")
            ReadPositiveRealTag(*child, Block, timeToLive); // a particle would die at birth
        else if (childName == "Damping")
            ReadPositiveRealTag(*child, Block, damping, true); // a negative factor has no powers
        else if (childName == "Gravity")
            ReadVectorTag(*child, Block, gravity);
        else if (const nMetaTag* knots = curve >= 0 ? child->GetTag("Curve") : nullptr)
            curves[curve].Parse(&file, knots);
        else
            LogUnknownTag(*child, Block);
    }
    // The changed flag is raised even when some children were skipped or logged.
    state |= StateChanged;
    return true;
}

nMetaTag* nParticleModel::SerializeTag(nMetaFile& file)
{
    nMetaTag* tag = new nMetaTag(Block);
    if (!tag)
    {
        nLogHolder::Get() << "[!] Could not serialize particle model. Failed to create root tag.\n";
        return nullptr;
    }
    AddChildBlock(*tag, material.SerializeTag(file));
    tag->AddChildFloat("TTL", timeToLive);
    tag->AddChildFloat("Damping", damping);
    WriteVectorTag(*tag, "Gravity", gravity);
    // Every curve is written, even one with no knots, inside a holder named for it, the shape that
    // ParseTag expects.
    for (int curve = 0; curve < CurveCount; ++curve)
        if (nMetaTag* holder = tag->AddChild(CurveNames[curve]))
            AddChildBlock(*holder, curves[curve].Serialize(&file));
    return tag;
}
