#include "support/CapturedLog.h"

#include "core/base/nSharedPtr.h"
#include "core/io/nIOCFile.h"
#include "platform/nPlatform.h"
#include "ui/nFontSystem.h"
#include "ui/nWindowSystemFont.h"

#include <gtest/gtest.h>

#include <string>

// A font whose outline reaches far beyond its em (found by the font fuzzer): rendered at the
// largest size it took minutes and most of a gigabyte. Such a glyph is left empty, once said.
TEST(WindowSystemFont, AGlyphLargerThanTheCacheIsLeftEmptyInsteadOfRendered)
{
    const nSharedPtr<nIOCFile> fonts(new nIOCFile(nString(KESTRUN_FONT_REGRESSIONS_DIR)));
    ASSERT_TRUE(nPlatform::Get().GetIOSystem().Mount(fonts.Get(), "test@fonts/"));
    CapturedLog log;
    ASSERT_TRUE(FontSystemStartup("test@fonts/glyph_far_beyond_its_em.ttf"));
    nWindowSystemFont* font = FontSystemGetDefaultFont();
    ASSERT_NE(font, nullptr);
    font->SetPixelSize(1024);
    uint32_t empty = 0;
    for (uint32_t character = 0x20; character < 0x80; ++character)
        if (const nGlyphMetrics* metrics = font->GetGlyphMetrics(character))
            if (const nGlyphBitmap* bitmap = font->GetGlyphBitmap(metrics->index); bitmap && bitmap->width == 0)
                empty += log.text.find("[!] Glyph " + std::to_string(metrics->index)) != std::string::npos;
    EXPECT_GE(empty, 1u) << log.text;
    EXPECT_NE(log.text.find("' is too large to draw at 1024 pixels; it is left empty.\n"), std::string::npos)
        << log.text;
    // The letters of sane size still draw.
    const nGlyphBitmap* a = font->GetGlyphBitmap(font->GetGlyphMetrics('A')->index);
    ASSERT_NE(a, nullptr);
    EXPECT_GT(a->width, 0u);
    FontSystemShutdown();
    nPlatform::Get().GetIOSystem().Unmount(fonts.Get());
}
