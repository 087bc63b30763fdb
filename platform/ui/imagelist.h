#pragma once
// An image list: equal-sized images cut from bitmap resources, with one
// colour taken as transparent, or given as pictures (icons), for list views and trees to show beside
// their rows. Its owner keeps it; a control only refers to it and stops
// using it once it is gone.

#include <memory>
#include <vector>

#include "platform/ui/drawcontext.h"
#include "platform/ui/export.h"

namespace ui {

// Creation flags: ILC_MASK makes the colour given to Add transparent; the
// colour depths are accepted and change nothing (pixels are kept whole).
enum : unsigned {
    ILC_MASK = 0x0001,
    ILC_COLOR = 0x0000,
    ILC_COLOR4 = 0x0004,
    ILC_COLOR8 = 0x0008,
    ILC_COLOR16 = 0x0010,
    ILC_COLOR24 = 0x0018,
    ILC_COLOR32 = 0x0020,
};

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
    // An empty list of width x height images, filled by Add. initial and
    // grow only size the storage. False for a size below 1, counts below 0
    // or a list already made.
    bool Create(int width, int height, unsigned flags, int initial, int grow);
    // Appends the images side by side in the bitmap, cut at the list's
    // width (a rest narrower than that is dropped; rows beyond the list's
    // height are dropped, missing rows are transparent). With ILC_MASK the
    // mask colour is transparent. The index of the first image added, or -1
    // for an unknown bitmap, one narrower than an image, or a list not made
    // by the sized Create.
    int Add(int bitmapId, COLORREF mask);
    // Appends one picture given as pixels (row after row, CLR_NONE where
    // transparent), stretched to the list's size when it has another. With
    // ILC_MASK its transparent pixels stay transparent; without a mask they
    // take the list's background, the window colour. Its index, or -1 for
    // pixels that are not a width x height picture or a list not made by
    // the sized Create.
    int Add(const std::vector<COLORREF>& pixels, int width, int height);
    // Empties the list; false when it was not made.
    bool DeleteImageList();
    bool IsCreated() const { return created_; }

    int GetImageCount() const { return static_cast<int>(images_.size()); }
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
    // Cuts the bitmap into images of the list's size, transparent where
    // the pixel is the transparent colour.
    bool Append(int bitmapId, COLORREF transparent);

    std::shared_ptr<const void> alive_;
    std::vector<std::vector<COLORREF>> images_;  // each row after row, CLR_NONE where transparent
    bool created_ = false;
    bool sized_ = false;  // made by the sized Create: Add appends
    unsigned flags_ = 0;
    int width_ = 0;
    int height_ = 0;
};

}  // namespace ui
