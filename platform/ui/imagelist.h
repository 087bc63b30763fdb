#pragma once
// An image list: equal-width images cut from a bitmap resource, with one
// colour taken as transparent, for list views to show beside their rows.
// Its owner keeps it; a list view only refers to it and stops using it
// once it is gone.

#include <memory>
#include <vector>

#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"

namespace ui {

class KVX_UI_API CImageList {
public:
    CImageList();
    ~CImageList();
    CImageList(const CImageList&) = delete;
    CImageList& operator=(const CImageList&) = delete;

    // The images side by side in the bitmap, imageWidth pixels each (a rest
    // narrower than that is dropped); pixels of the transparent colour are
    // not drawn. False for an unknown bitmap, a width below 1 or beyond the
    // bitmap's, or a list already made.
    bool Create(int bitmapId, int imageWidth, COLORREF transparent);
    // Empties the list; false when it was not made.
    bool DeleteImageList();
    bool IsCreated() const { return count_ > 0; }

    int GetImageCount() const { return count_; }
    int GetImageWidth() const { return width_; }
    int GetImageHeight() const { return height_; }
    // A pixel of an image, CLR_NONE where transparent or outside. Created
    // with CLR_NONE as its transparent colour every pixel is drawn.
    COLORREF GetPixel(int image, int x, int y) const;
    // Draws an image with its top-left corner at the point; false for an
    // image the list does not have.
    bool Draw(DrawContext& dc, int image, Point at) const;

    // Lives as long as the list does; those referring to the list keep a
    // weak reference to it to learn that the list is gone.
    std::weak_ptr<const void> Lifetime() const { return alive_; }

private:
    std::shared_ptr<const void> alive_;
    std::vector<COLORREF> pixels_;  // the images side by side, row after row
    int count_ = 0;
    int width_ = 0;
    int height_ = 0;
    COLORREF transparent_ = CLR_NONE;
};

}  // namespace ui
