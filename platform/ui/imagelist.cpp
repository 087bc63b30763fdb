#include "platform/ui/imagelist.h"

#include "platform/ui/bitmaps.h"

namespace ui {

CImageList::CImageList() : alive_(std::make_shared<const int>(0)) {}

CImageList::~CImageList() = default;

bool CImageList::Create(int bitmapId, int imageWidth, COLORREF transparent)
{
    const BitmapResource* bitmap = FindBitmapResource(bitmapId);
    if (IsCreated() || !bitmap || imageWidth < 1 || imageWidth > bitmap->width) return false;
    count_ = bitmap->width / imageWidth;
    width_ = imageWidth;
    height_ = bitmap->height;
    transparent_ = transparent;
    pixels_.clear();
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < count_ * width_; ++x) pixels_.push_back(bitmap->Pixel(x, y));
    return true;
}

bool CImageList::DeleteImageList()
{
    if (!IsCreated()) return false;
    pixels_.clear();
    count_ = width_ = height_ = 0;
    transparent_ = CLR_NONE;
    return true;
}

COLORREF CImageList::GetPixel(int image, int x, int y) const
{
    if (image < 0 || image >= count_ || x < 0 || x >= width_ || y < 0 || y >= height_) return CLR_NONE;
    const COLORREF pixel = pixels_[static_cast<std::size_t>(y) * count_ * width_ + image * width_ + x];
    return pixel == transparent_ ? CLR_NONE : pixel;
}

bool CImageList::Draw(DrawContext& dc, int image, Point at) const
{
    if (image < 0 || image >= count_) return false;
    std::vector<COLORREF> picture;
    picture.reserve(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) picture.push_back(GetPixel(image, x, y));
    dc.DrawPixels({at.x, at.y, at.x + width_, at.y + height_}, picture);
    return true;
}

}  // namespace ui
