#pragma once
// Checks that an image list holds the 16-pixel images of bitmaps in order,
// white taken as transparent: what the dialogs' image lists must be made of.

#include <gtest/gtest.h>

#include <vector>

#include "platform/ui/bitmaps.h"
#include "platform/ui/imagelist.h"

namespace imagelisttest {

inline ::testing::AssertionResult HoldsBitmaps(const ui::CImageList* list, const std::vector<int>& bitmaps)
{
    if (!list) return ::testing::AssertionFailure() << "no image list";
    int image = 0;
    for (int id : bitmaps) {
        const ui::BitmapResource* bitmap = ui::FindBitmapResource(id);
        if (!bitmap) return ::testing::AssertionFailure() << "no bitmap " << id;
        for (int left = 0; left + 16 <= bitmap->width; left += 16, ++image)
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x) {
                    const ui::COLORREF pixel = bitmap->Pixel(left + x, y);
                    const ui::COLORREF expected = pixel == ui::RGB(255, 255, 255) ? ui::CLR_NONE : pixel;
                    if (list->GetPixel(image, x, y) != expected)
                        return ::testing::AssertionFailure()
                               << "image " << image << " differs from bitmap " << id << " at " << x << "," << y;
                }
    }
    if (list->GetImageCount() != image)
        return ::testing::AssertionFailure() << list->GetImageCount() << " images, " << image << " expected";
    return ::testing::AssertionSuccess();
}

}  // namespace imagelisttest
