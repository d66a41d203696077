/*
 * Turns one camera view into a BGRA8 picture. Trace checks the size and scene, captures the scene
 * and camera on the calling thread, and describes the view window in a FrameSetup. RunPass then
 * runs two passes over it. The first traces one ray per pixel into a float buffer. The second
 * compares a copy of that buffer and resamples, on an n x n grid, each inner pixel that differs
 * from a neighbour. Each pass cuts the frame into tiles with PlanTiles, queues one TileJob per
 * tile, waits for them and adds up their counters. Resolve then packs the floats into bytes. For
 * interlaced sequences, MergeFields pairs successive calls through m_storedField and m_fieldFlag,
 * which persist between frames.
 */
#include "raytracer/nRaytracer.h"

#include "core/base/nLog.h"
#include "core/base/nMemory.h"
#include "core/picture/nPixelFormat.h"
#include "engine/Quenvar.h"
#include "engine/items/nCamera.h"
#include "engine/scene/nScene.h"
#include "platform/nJob.h"
#include "platform/nJobGroup.h"
#include "platform/nPlatform.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

// What every tile of a frame reads: where its rays start and how they sweep the view window,
// and the float pixels they write.
struct nRaytracer::FrameSetup
{
    uint32_t width = 0;
    // Half the requested height when interlaced fields are traced at half height, and the full
    // height otherwise.
    uint32_t tracedHeight = 0;
    nVector camera;
    // The left and right edges of the view window: each starts at the top corner and moves by its
    // step per traced row, and a pixel's ray aims between the two edges.
    nVector leftStart;
    nVector leftStep;
    nVector rightStart;
    nVector rightStep;
    float subRowFactor = 1.0f; // 0.5 when each field row stands for two rows
    int32_t antialiasGrid = 1;
    // width x tracedHeight colours, row by row; tiles never overlap, so no two jobs write the same
    // pixel.
    nColor* pixels = nullptr;
    // Null during the first pass; OrderTiles reads it only when ordering antialias tiles.
    const nColor* firstPass = nullptr; // what the antialias pass compares with
};

// One tile of one pass. Its context (random sequence, counters) is its own, seeded from the
// tile's place in the pass.
class nRaytracer::TileJob : public nJob
{
public:
    // The job keeps references to the raytracer and the frame, so both must outlive it; RunPass
    // deletes every job only after the whole group has finished.
    TileJob(const nRaytracer& raytracer, const FrameSetup& frame, bool antialias, uint64_t seed,
            uint32_t rowBegin, uint32_t rowEnd, uint32_t columnBegin, uint32_t columnEnd, uint32_t workerMask)
        : nJob(workerMask), m_raytracer(raytracer), m_frame(frame), m_antialias(antialias),
          m_rowBegin(rowBegin), m_rowEnd(rowEnd), m_columnBegin(columnBegin), m_columnEnd(columnEnd)
    {
        // The seed depends only on the pass and the tile's place in the plan, never on which
        // worker runs the tile or when.
        context.random.Seed(seed);
    }

    bool Run(nJobQueue&) override
    {
        // The jobs of a pass lie side by side in memory and run at the same time: counting every
        // ray in the job itself would bounce cache lines between the workers, so the tile works
        // on a copy on its worker's stack.
        nRaytracerTraceContext local = context;
        if (m_antialias)
            m_raytracer.AntialiasTile(local, m_frame, m_rowBegin, m_rowEnd, m_columnBegin, m_columnEnd);
        else
            m_raytracer.RenderTile(local, m_frame, m_rowBegin, m_rowEnd, m_columnBegin, m_columnEnd);
        // Copied back so that RunPass can add up the tile's counters once the group has finished.
        context = local;
        return true;
    }

    // Public so that RunPass can read the counters after the wait.
    nRaytracerTraceContext context;

private:
    const nRaytracer& m_raytracer;
    const FrameSetup& m_frame;
    bool m_antialias;
    uint32_t m_rowBegin;
    uint32_t m_rowEnd;
    uint32_t m_columnBegin;
    uint32_t m_columnEnd;
};

namespace
{
float Clamp01(float value)
{
    return value > 0.0f ? (value < 1.0f ? value : 1.0f) : 0.0f; // NaN gives 0
}

// Truncates rather than rounds: 1.0 gives 255, 0.999 gives 254 and 0.5 gives 127.
uint32_t ToByte(float value)
{
    return uint32_t(Clamp01(value) * 255.0f);
}

// Alpha is ignored, so only a change of colour triggers resampling.
float DistanceSquared(const nColor& a, const nColor& b)
{
    const float r = a.r - b.r;
    const float g = a.g - b.g;
    const float bl = a.b - b.b;
    return r * r + g * g + bl * bl;
}

// Whether an inner pixel differs from a neighbour of the first pass (which no job writes) by the
// threshold or more.
bool NeedsResampling(const nColor* firstPass, uint32_t width, uint32_t x, uint32_t y, float threshold)
{
    // The pixel must be inner, with x from 1 to width - 2 and y likewise, because the left, upper,
    // right and lower neighbours are all read. The threshold is compared with a squared distance:
    // with a threshold of 0.01, a red difference of exactly 0.1 (distance 0.01) already resamples.
    // A NaN distance fails the < test and resamples as well.
    const nColor* at = firstPass + size_t(y) * width + x;
    return !(DistanceSquared(*at, at[-1]) < threshold &&
             DistanceSquared(*at, at[-ptrdiff_t(width)]) < threshold &&
             DistanceSquared(*at, at[1]) < threshold && DistanceSquared(*at, at[width]) < threshold);
}

// The order in which the tiles of a pass are queued. Antialias tiles cost in proportion to the
// pixels they resample, which crowd along edges: the costliest go first, so that no worker is
// left with a long tile when the others run dry. Each tile's seed still comes from its place in
// the plan, so the order changes no pixel.
void OrderTiles(const nColor* firstPass, uint32_t width, bool byCost, float threshold,
                const std::vector<nRaytracerTile>& tiles, std::vector<uint32_t>& order)
{
    // The identity order is the plan order, which the first pass and unordered antialias passes
    // use.
    order.resize(tiles.size());
    for (uint32_t index = 0; index < order.size(); ++index)
        order[index] = index;
    if (!byCost)
        return;
    std::vector<uint32_t> cost(tiles.size(), 0);
    for (uint32_t index = 0; index < tiles.size(); ++index)
    {
        const nRaytracerTile& tile = tiles[index];
        for (uint32_t y = tile.rowBegin; y < tile.rowEnd; ++y)
            for (uint32_t x = tile.columnBegin; x < tile.columnEnd; ++x)
                cost[index] += NeedsResampling(firstPass, width, x, y, threshold) ? 1 : 0;
    }
    // The sort is stable, so tiles of equal cost keep their plan order and the queue order comes
    // out the same on every run.
    std::stable_sort(order.begin(), order.end(),
                     [&cost](uint32_t a, uint32_t b) { return cost[a] > cost[b]; });
}

// Every worker id the queue started, as the queue numbers them.
uint32_t StartedWorkerIds(nJobQueue& queue)
{
    // With no started worker the result is 0, so RunPass finds no mask that matches and leaves the
    // work to the waiting thread.
    uint32_t ids = 0;
    for (uint32_t id = 1; id <= queue.GetWorkerCount(); ++id)
        ids |= id;
    return ids;
}
} // namespace

// The row moves down both window edges, and the column then moves across between them. Integer
// coordinates land on a pixel's top-left corner, and fractions give the sub-pixel positions the
// antialias pass uses; with width 4, column 2 lies halfway across. A zero width gives a zero step,
// and a zero-length direction is returned unnormalised.
nVector nRaytracer::PixelDirection(const FrameSetup& frame, float row, float column) const
{
    const nVector left = frame.leftStart + frame.leftStep * row;
    const nVector right = frame.rightStart + frame.rightStep * row;
    const nVector step =
        frame.width ? (right - left) * (1.0f / float(frame.width)) : nVector(0.0f, 0.0f, 0.0f);
    const nVector target = left + step * column;
    nVector direction(target.x - frame.camera.x, target.y - frame.camera.y, target.z - frame.camera.z);
    const float length = direction.Length();
    return length > 0.0f ? direction * (1.0f / length) : direction;
}

void nRaytracer::RenderTile(nRaytracerTraceContext& context, const FrameSetup& frame, uint32_t rowBegin,
                            uint32_t rowEnd, uint32_t columnBegin, uint32_t columnEnd) const
{
    for (uint32_t y = rowBegin; y < rowEnd; ++y)
        for (uint32_t x = columnBegin; x < columnEnd; ++x)
        {
            // Every pixel gets a fresh budget, because the rays TraceRay spawns spend the budget
            // they share.
            nRaytracerBudget budget{m_settings.globalIlluminationDepth, m_settings.reflectionDepth,
                                    m_settings.refractionDepth, 0};
            // The colour is written straight into the float buffer, unclamped; the antialias pass
            // and Resolve clamp later.
            TraceRay(context, frame.camera, PixelDirection(frame, float(y), float(x)),
                     frame.pixels[size_t(y) * frame.width + x], budget, nullptr);
        }
}

void nRaytracer::AntialiasTile(nRaytracerTraceContext& context, const FrameSetup& frame, uint32_t rowBegin,
                               uint32_t rowEnd, uint32_t columnBegin, uint32_t columnEnd) const
{
    const uint32_t width = frame.width;
    const int32_t n = frame.antialiasGrid;
    // For n = 4, each of the 16 samples weighs 1/16.
    const float inverseCount = 1.0f / float(n * n);
    for (uint32_t y = rowBegin; y < rowEnd; ++y)
        for (uint32_t x = columnBegin; x < columnEnd; ++x)
        {
            // Decided from the first-pass copy, so pixels that neighbouring tiles have already
            // resampled never change the outcome.
            if (!NeedsResampling(frame.firstPass, width, x, y, m_settings.antialiasThreshold))
                continue;
            nColor sum(0.0f, 0.0f, 0.0f, 0.0f);
            for (int32_t i = 0; i < n; ++i)
                for (int32_t j = 0; j < n; ++j)
                {
                    // With n = 4, columns are offset by 0, 0.25, 0.5 and 0.75. In half-height
                    // fields, one traced row step spans two frame rows, so subRowFactor halves the
                    // row offsets to keep every sample within one frame row.
                    float row = float(y) + float(i) * frame.subRowFactor / float(n);
                    float column = float(x) + float(j) / float(n);
                    if (m_settings.antialiasJitter)
                    {
                        // The offsets come from the tile's own seeded sequence, scaled by 0.125/n,
                        // so jittered frames still repeat exactly.
                        row += context.random.Float(0.125f / float(n));
                        column += context.random.Float(0.125f / float(n));
                    }
                    nRaytracerBudget budget{m_settings.globalIlluminationDepth, m_settings.reflectionDepth,
                                            m_settings.refractionDepth, 0};
                    nColor sample;
                    TraceRay(context, frame.camera, PixelDirection(frame, row, column), sample, budget,
                             nullptr);
                    // Each sample is clamped before averaging, so one overbright sample cannot
                    // outweigh the rest of the pixel.
                    sum.r += Clamp01(sample.r);
                    sum.g += Clamp01(sample.g);
                    sum.b += Clamp01(sample.b);
                    sum.a += Clamp01(sample.a);
                }
            // Pixels that were skipped keep their first-pass colour.
            frame.pixels[size_t(y) * width + x] = nColor(sum.r * inverseCount, sum.g * inverseCount,
                                                         sum.b * inverseCount, sum.a * inverseCount);
        }
}

// For 70 x 40, the first pass makes rows 0-32 and 32-40 and columns 0-32, 32-64 and 64-70: 6
// tiles. The antialias pass covers rows 1-39 and columns 1-69. A width or height below 3 leaves
// that pass with no tiles.
void nRaytracer::PlanTiles(uint32_t width, uint32_t height, bool antialias,
                           std::vector<nRaytracerTile>& tiles)
{
    tiles.clear();
    const uint32_t first = antialias ? 1 : 0;
    const uint32_t rowEnd = antialias ? (height >= 2 ? height - 1 : 0) : height;
    const uint32_t columnEnd = antialias ? (width >= 2 ? width - 1 : 0) : width;
    for (uint32_t y = first; y < rowEnd; y += TileSize)
        for (uint32_t x = first; x < columnEnd; x += TileSize)
            tiles.push_back({y, std::min(y + TileSize, rowEnd), x, std::min(x + TileSize, columnEnd)});
}

bool nRaytracer::RunPass(const char* stage, bool antialias, FrameSetup& frame)
{
    std::vector<nRaytracerTile> tiles;
    PlanTiles(frame.width, frame.tracedHeight, antialias, tiles);
    const uint32_t mask = uint32_t(m_settings.jobWorkerMask);
    nJobQueue& queue = nPlatform::Get().GetJobQueue();
    // A mask that no started worker matches leaves the jobs to the waiting thread, in any order.
    const bool workersCanRun = (mask & StartedWorkerIds(queue)) != 0;
    std::vector<uint32_t> order;
    // Ordering by cost needs the first-pass copy, so it is done only in the antialias pass, and
    // only when workers share the load.
    OrderTiles(frame.firstPass, frame.width, antialias && workersCanRun, m_settings.antialiasThreshold, tiles,
               order);
    std::vector<TileJob*> jobs;
    nJobGroup group;
    bool ok = true;
    for (const uint32_t index : order)
    {
        const nRaytracerTile& tile = tiles[index];
        // Each tile's random sequence is fixed by the pass and its place in it.
        const uint64_t seed = (uint64_t(antialias ? 1 : 0) << 32) | index;
        TileJob* job = new (std::nothrow) TileJob(*this, frame, antialias, seed, tile.rowBegin, tile.rowEnd,
                                                  tile.columnBegin, tile.columnEnd, mask);
        // After a failed allocation or AddJob, no more tiles are queued. The jobs already queued
        // are still waited on and deleted, and the pass answers false.
        if (!job)
        {
            nLogHolder::Get() << "[!] Failed to allocate raytracer job.\n";
            ok = false;
            break;
        }
        jobs.push_back(job);
        if (!queue.AddJob(job, &group))
        {
            ok = false;
            break;
        }
    }
    const float total = float(jobs.size());
    // Polls while the group still has jobs, sleeping 1 between polls. With 40 jobs and 10 left,
    // the fraction is 0.75.
    while (workersCanRun && queue.WaitForGroup(&group, false))
    {
        if (m_listener)
            m_listener->OnProgress(
                {this, stage, total > 0.0f ? 1.0f - float(group.GetJobCount()) / total : 1.0f});
        nPlatform::Get().Sleep(1);
    }
    // The blocking wait guarantees that every job has finished before its counters are read and
    // the job is deleted.
    queue.WaitForGroup(&group, true);
    if (m_listener)
        m_listener->OnProgress({this, stage, 1.0f});
    for (TileJob* job : jobs)
    {
        // Counters are added only here, after the pass, so the workers never share them; the
        // primary count keeps growing across both passes until the next Trace resets it.
        m_primary.rayCount += job->context.rays;
        m_visibilityRays += job->context.visibilityRays;
        m_visibilitySurfaces += job->context.visibilitySurfaces;
        delete job;
    }
    return ok;
}

void nRaytracer::Resolve(const FrameSetup& frame, nPicture& picture) const
{
    // The channels are packed as A, R, G, B from the high byte down, which on a little-endian
    // machine puts the bytes in memory as B, G, R, A. Trace allocated the picture at width x
    // tracedHeight.
    uint32_t* out = reinterpret_cast<uint32_t*>(picture.GetPixels());
    const size_t count = size_t(frame.width) * frame.tracedHeight;
    for (size_t i = 0; i < count; ++i)
    {
        const nColor& c = frame.pixels[i];
        out[i] = ToByte(c.a) << 24 | ToByte(c.r) << 16 | ToByte(c.g) << 8 | ToByte(c.b);
    }
}

// Two fields make one frame, row pair by row pair; which comes first follows the field flag.
bool nRaytracer::MergeFields(nPicture& picture, uint32_t width, uint32_t height, uint32_t tracedHeight)
{
    // The first field of a pair is stored and the picture freed, so Trace answers true with an
    // empty picture unless the copy fails.
    if (!m_storedField.HasPixels())
    {
        const bool stored = m_storedField.CopyFrom(picture);
        picture.FreeBuffer();
        return stored;
    }
    // On a size change, the stored field is dropped and this field is returned on its own; the
    // next call begins a new pair.
    if (m_storedField.GetWidth() != width || m_storedField.GetHeight() != tracedHeight)
    {
        nLogHolder::Get() << "[*] Unexpected frame dimension change during interlaced sequence rendering.\n";
        m_storedField.FreeBuffer();
        return true;
    }
    nPicture field;
    // The field is copied first because Allocate turns the picture into the full-height output,
    // overwriting the field.
    if (!field.CopyFrom(picture) || !picture.Allocate(width, height, PixelFormatBGRA8))
    {
        m_storedField.FreeBuffer();
        return false;
    }
    const bool halfHeight = tracedHeight != height;
    // Trace has not yet flipped the flag, so it still shows how this field was traced. A field
    // traced with the flag set started on the top row and supplies the even rows.
    const nPicture& first = m_fieldFlag ? field : m_storedField;
    const nPicture& second = m_fieldFlag ? m_storedField : field;
    const size_t pitch = size_t(width) * 4;
    for (uint32_t row = 0; row < height; ++row)
    {
        const nPicture& source = (row & 1) ? second : first;
        // With half-height fields of a 480-row frame, row 5 is odd, so it comes from the second
        // field's row 2.
        const uint32_t sourceRow = halfHeight ? row / 2 : row;
        std::memcpy(picture.GetPixelAddress(0, row), source.GetPixelAddress(0, sourceRow), pitch);
    }
    m_storedField.FreeBuffer();
    return true;
}

bool nRaytracer::Trace(nPicture& picture, int32_t width, int32_t height)
{
    // A size of zero or less is refused before any scene or camera is looked at.
    if (width <= 0 || height <= 0)
    {
        nLogHolder::Get() << "[!] Cannot raytrace a frame of " << width << "x" << height << " pixels.\n";
        return false;
    }
    // Half-height tracing applies only to interlaced frames; otherwise each field is a full-height
    // frame.
    const bool halfHeight = m_settings.interlaced && m_settings.halfHeightFields;
    if (m_settings.interlaced && (height & 1))
    {
        nLogHolder::Get() << "[!] Interlaced frame height must be a multiple of 2.\n";
        return false;
    }
    nScene* scene = GetLiveScene();
    if (!scene)
        return false;
    // The frame would be missing these objects, and a picture of the rest is no success.
    if (const uint32_t released = m_primary.GetReleasedObjectCount())
    {
        nLogHolder::Get() << "[!] Cannot raytrace: " << released
                          << " object(s) of the scene have no polygons left, released by the renderer "
                             "after upload; run the scene with -R <folder>, or have the project call "
                             "RendererSetCleanResourceOnSetup(g_render, false) before it loads the scene.\n";
        return false;
    }
    nCamera* camera = dynamic_cast<nCamera*>(scene->GetCurrentCamera());
    if (!camera)
        return false;
    FrameSetup frame;
    frame.width = uint32_t(width);
    // An interlaced 480-row frame with half-height fields traces 240 rows.
    frame.tracedHeight = halfHeight ? uint32_t(height) / 2 : uint32_t(height);
    const uint64_t pixelCount = uint64_t(frame.width) * frame.tracedHeight;
    nAutoArray<nColor> pixels(MemCategoryRenderJob);
    // The limit (2^26 pixels, for example 8192 x 8192) is checked first, so the cast to uint32_t
    // cannot truncate.
    if (pixelCount > MaxFramePixels || !pixels.ResizeForOverwrite(uint32_t(pixelCount)))
    {
        nLogHolder::Get() << "[!] Failed to allocate floating point frame buffer.\n";
        return false;
    }
    if (!picture.Allocate(frame.width, frame.tracedHeight, PixelFormatBGRA8))
        return false;
    // Set only for the duration of the frame, and put back to 1 at its end.
    m_frameWidth = float(width);
    m_frameHeight = float(height);
    m_frameTime = m_engine ? m_engine->GetClock() : 0.0f;
    m_visibilityRays = 0;
    m_visibilitySurfaces = 0;
    m_primary.rayCount = 0;
    // The hierarchies are refreshed and the scene captured on this thread before any job starts,
    // so workers only read them.
    m_primary.Refresh();
    m_shadow.Refresh();
    CaptureScene(*scene);
    const uint64_t start = nPlatform::Get().GetClock();

    // A grid of 0 is traced as 1 and one of 50 as 32, with a log line whenever the value changed.
    frame.antialiasGrid = std::clamp(m_settings.antialiasGrid, 1, MaxAntialiasGrid);
    if (frame.antialiasGrid != m_settings.antialiasGrid)
        nLogHolder::Get() << "[*] Antialias grid " << m_settings.antialiasGrid << " traced as "
                          << frame.antialiasGrid << ".\n";
    float aspect = camera->GetAspectRatio();
    // The negated test also catches a NaN aspect ratio.
    if (!(aspect > 0.0f))
        aspect = 1.0f;
    // These are the half-extents of the view window at distance zoom. For 1920 x 1080 with aspect
    // 1, the Y-axis mode gives scaleX = 1.78 and scaleY = 1; the other mode gives scaleX = 1 and
    // scaleY = 0.5625. The full height is used even for fields.
    const float scaleX = camera->IsAspectRatioFromYAxis() ? (float(width) / float(height)) / aspect : 1.0f;
    const float scaleY = camera->IsAspectRatioFromYAxis() ? 1.0f : (float(height) / aspect) / float(width);
    const float zoom = camera->GetZoom();
    const nMatrix4& world = camera->GetWorldMatrix();
    m_cameraInverse = camera->GetInverseMatrix();
    m_cameraScaleX = scaleX;
    m_cameraScaleY = scaleY;
    m_cameraZoom = zoom;
    // The window corners are built in camera space at depth zoom and carried into the world by the
    // camera's world matrix.
    const nVector topLeft = nVector(-scaleX, scaleY, zoom).MulMatrix4(world);
    const nVector topRight = nVector(scaleX, scaleY, zoom).MulMatrix4(world);
    const nVector bottomRight = nVector(scaleX, -scaleY, zoom).MulMatrix4(world);
    const nVector bottomLeft = nVector(-scaleX, -scaleY, zoom).MulMatrix4(world);
    frame.camera = world.GetTranslation();
    // A row step spans one row of the whole frame; a field takes every second row.
    const float rows = float(height);
    frame.leftStart = topLeft;
    frame.rightStart = topRight;
    // One step moves down one row of the whole frame, even when only a field is traced.
    frame.leftStep = (bottomLeft - topLeft) * (1.0f / rows);
    frame.rightStep = (bottomRight - topRight) * (1.0f / rows);
    if (halfHeight)
    {
        // The field traced with the flag clear starts one frame row down, and doubled steps then
        // skip every second row.
        if (!m_fieldFlag)
        {
            frame.leftStart += frame.leftStep;
            frame.rightStart += frame.rightStep;
        }
        frame.leftStep *= 2.0f;
        frame.rightStep *= 2.0f;
        frame.subRowFactor = 0.5f;
    }
    frame.pixels = pixels.GetData();

    bool ok = RunPass("Rendering (1/2)", false, frame);
    // The copy constructor cannot report failure, so a count that differs from the buffer's shows
    // that the copy could not be allocated.
    nAutoArray<nColor> firstPass(pixels, MemCategoryRenderJob);
    if (ok && firstPass.GetCount() != pixels.GetCount())
    {
        nLogHolder::Get() << "[!] Failed to allocate floating point frame buffer.\n";
        ok = false;
    }
    // Set even after a failure, but the antialias pass that reads it runs only on success.
    frame.firstPass = firstPass.GetData();
    if (ok)
        ok = RunPass("Anti-aliasing (2/2)", true, frame);

    if (ok)
    {
        const nPlatform& platform = nPlatform::Get();
        // At least one tick: a frame that takes less is still a frame.
        const uint64_t ticks = std::max<uint64_t>(platform.GetClock() - start, 1);
        // 2,500,000 ticks at 1,000,000 Hz gives 2500 ms.
        const uint64_t milliseconds = ticks * 1000 / platform.GetClockFrequency();
        // The rays per second are capped before the cast so that the logged figure fits 32 bits.
        const double raysPerSecond =
            double(m_primary.rayCount) * double(platform.GetClockFrequency()) / double(ticks);
        nLogHolder::Get() << "Raytracing done. Took " << uint32_t(milliseconds)
                          << " ms. Ray/s = " << uint32_t(std::min(raysPerSecond, 4294967295.0)) << "\n";
        Resolve(frame, picture);
        // Only interlaced frames are merged; the merge decides whether this call hands back a
        // picture.
        if (m_settings.interlaced)
            ok = MergeFields(picture, frame.width, uint32_t(height), frame.tracedHeight);
    }
    // The flag flips on every call that gets this far, failed or not, so successive calls
    // alternate fields.
    m_fieldFlag = !m_fieldFlag;
    m_frameWidth = 1.0f;
    m_frameHeight = 1.0f;
    // A failed frame never leaves a half-written picture behind.
    if (!ok)
        picture.FreeBuffer();
    return ok;
}
