// SPDX-License-Identifier: GPL-2.0-or-later
// The compiled-in images, read pixel by pixel.
#include "app/images.h"

#include <wx/image.h>

#include <cstdio>
#include <set>
#include <string>

#include "tests/app/app_test_support.h"

namespace {

class ImagesTest : public AppTest {};

enum class Pixel { Transparent, Outline, Fill };

// The signal image drawn from its description: five bars, two pixels wide
// inside, in columns 1-2, 4-5, 7-8, 10-11 and 13-14, each framed by a
// one-pixel outline whose top lies in row 10, 8, 6, 4 and 2; neighbours
// share their vertical outline, and all stand on the baseline in row 13.
// Image n fills the first n bars.
Pixel Expected(int level, int x, int y) {
    if (y == 13) return Pixel::Outline;
    if (y > 13) return Pixel::Transparent;
    const int top[5] = {10, 8, 6, 4, 2};
    if (x % 3 == 0) {
        // A vertical outline reaches up to the top of the taller neighbour.
        const int rightBar = x / 3;
        const int tallest = rightBar < 5 ? top[rightBar] : top[4];
        return y >= tallest ? Pixel::Outline : Pixel::Transparent;
    }
    const int bar = x / 3;
    if (y < top[bar]) return Pixel::Transparent;
    if (y == top[bar]) return Pixel::Outline;
    return bar < level ? Pixel::Fill : Pixel::Transparent;
}

TEST_F(ImagesTest, SignalImagesShowZeroToFiveFilledBars) {
    for (int level = 0; level < kSignalLevels; ++level) {
        const wxImage image(kSignalXpm[level]);
        ASSERT_TRUE(image.IsOk());
        ASSERT_EQ(image.GetSize(), wxSize(16, 16));
        for (int y = 0; y < 16; ++y) {
            for (int x = 0; x < 16; ++x) {
                SCOPED_TRACE(testing::Message() << "level " << level << " x " << x << " y " << y);
                switch (Expected(level, x, y)) {
                    case Pixel::Transparent:
                        EXPECT_TRUE(image.IsTransparent(x, y));
                        break;
                    case Pixel::Outline:
                        ASSERT_FALSE(image.IsTransparent(x, y));
                        EXPECT_EQ(image.GetRed(x, y), 0x80);
                        EXPECT_EQ(image.GetGreen(x, y), 0x80);
                        EXPECT_EQ(image.GetBlue(x, y), 0x80);
                        break;
                    case Pixel::Fill:
                        ASSERT_FALSE(image.IsTransparent(x, y));
                        EXPECT_EQ(image.GetRed(x, y), 0);
                        EXPECT_EQ(image.GetGreen(x, y), 0);
                        EXPECT_EQ(image.GetBlue(x, y), 0);
                        break;
                }
            }
        }
    }
}

TEST_F(ImagesTest, SignalImagesUseOneCharacterPerPixel) {
    for (int level = 0; level < kSignalLevels; ++level) {
        int width = 0, height = 0, colours = 0, perPixel = 0;
        ASSERT_EQ(
            std::sscanf(kSignalXpm[level][0], "%d %d %d %d", &width, &height, &colours, &perPixel),
            4);
        EXPECT_EQ(perPixel, 1);
    }
}

struct XpmHeader {
    int width, height, colours, perPixel;
};

XpmHeader HeaderOf(const char* const* xpm) {
    XpmHeader h{};
    std::sscanf(xpm[0], "%d %d %d %d", &h.width, &h.height, &h.colours, &h.perPixel);
    return h;
}

// Every declared colour is used by some pixel.
int ColoursUsed(const char* const* xpm) {
    const XpmHeader h = HeaderOf(xpm);
    std::set<std::string> used;
    for (int y = 0; y < h.height; ++y) {
        const std::string row = xpm[1 + h.colours + y];
        for (int x = 0; x < h.width; ++x) used.insert(row.substr(x * h.perPixel, h.perPixel));
    }
    return static_cast<int>(used.size());
}

TEST_F(ImagesTest, LogoAndIconHaveTheirSizesAndColourCounts) {
    const XpmHeader logo = HeaderOf(kLogoXpm);
    EXPECT_EQ(logo.width, 95);
    EXPECT_EQ(logo.height, 37);
    EXPECT_EQ(logo.colours, 314);
    EXPECT_EQ(logo.perPixel, 2);
    EXPECT_EQ(ColoursUsed(kLogoXpm), 314);
    EXPECT_EQ(wxImage(kLogoXpm).GetSize(), wxSize(95, 37));

    const XpmHeader icon = HeaderOf(kIconXpm);
    EXPECT_EQ(icon.width, 16);
    EXPECT_EQ(icon.height, 16);
    EXPECT_EQ(icon.colours, 123);
    EXPECT_EQ(icon.perPixel, 2);
    EXPECT_EQ(ColoursUsed(kIconXpm), 123);
    EXPECT_EQ(wxImage(kIconXpm).GetSize(), wxSize(16, 16));
}

}  // namespace
