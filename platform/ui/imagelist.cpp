/*
 * Keeps pictures of one size as separate pixel arrays, row after row, with CLR_NONE standing for a
 * transparent pixel. A list is made once, either by cutting up a bitmap or empty at a fixed size;
 * just the second kind takes more pictures through Add. Bitmaps go through Append, which slices
 * them, while given pixels are scaled to the list's size. Drawing hands a stored array to the
 * drawing context unchanged.
 */
#include "platform/ui/imagelist.h"

#include "platform/ui/bitmaps.h"
#include "platform/ui/palette.h"

namespace ui {

// The number is never read: the pointer serves as a token whose weak references expire when the
// list is destroyed.
CImageList::CImageList() : alive_(std::make_shared<const int>(0)) {}

CImageList::~CImageList() = default;

bool CImageList::Create(int bitmapId, int imageWidth, COLORREF transparent)
{
    const BitmapResource* bitmap = FindBitmapResource(bitmapId);
    if (IsCreated() || !bitmap || imageWidth < 1 || imageWidth > bitmap->width) return false;
    // The size must be set before Append, which cuts by it.
    width_ = imageWidth;
    height_ = bitmap->height;
    created_ = Append(bitmapId, transparent);
    return created_;
}

bool CImageList::Create(int width, int height, unsigned flags, int initial, int grow)
{
    if (IsCreated() || width < 1 || height < 1 || initial < 0 || grow < 0) return false;
    width_ = width;
    height_ = height;
    flags_ = flags;
    images_.reserve(static_cast<std::size_t>(initial));
    created_ = sized_ = true;
    return true;
}

int CImageList::Add(int bitmapId, COLORREF mask)
{
    if (!sized_) return -1;
    const int first = GetImageCount();
    return Append(bitmapId, (flags_ & ILC_MASK) ? mask : CLR_NONE) ? first : -1;
}

int CImageList::Add(const std::vector<COLORREF>& pixels, int width, int height)
{
    if (!sized_ || width < 1 || height < 1 ||
        pixels.size() != static_cast<std::size_t>(width) * static_cast<std::size_t>(height))
        return -1;
    std::vector<COLORREF> image(static_cast<std::size_t>(width_) * height_);
    for (int y = 0; y < height_; ++y)
        for (int x = 0; x < width_; ++x) {
            // The source pixel whose area holds this pixel's centre.
            const std::size_t sx = static_cast<std::size_t>((2 * x + 1) * width / (2 * width_));
            // Doubling keeps the half pixel in whole numbers: from 32 to 16 rows, row 0 takes
            // source row 1 and row 15 takes row 31.
            const std::size_t sy = static_cast<std::size_t>((2 * y + 1) * height / (2 * height_));
            COLORREF pixel = pixels[sy * static_cast<std::size_t>(width) + sx];
            if (pixel == CLR_NONE && !(flags_ & ILC_MASK)) pixel = palette::kWindow;
            image[static_cast<std::size_t>(y) * width_ + x] = pixel;
        }
    images_.push_back(std::move(image));
    return GetImageCount() - 1;
}

bool CImageList::Append(int bitmapId, COLORREF transparent)
{
    const BitmapResource* bitmap = FindBitmapResource(bitmapId);
    if (!bitmap || width_ < 1 || bitmap->width < width_) return false;
    // The whole division drops the rest: a bitmap 50 wide gives three images of 16.
    for (int i = 0; i < bitmap->width / width_; ++i) {
        std::vector<COLORREF> image(static_cast<std::size_t>(width_) * height_, CLR_NONE);
        for (int y = 0; y < height_ && y < bitmap->height; ++y)
            for (int x = 0; x < width_; ++x) {
                const COLORREF pixel = bitmap->Pixel(i * width_ + x, y);
                if (pixel != transparent) image[static_cast<std::size_t>(y) * width_ + x] = pixel;
            }
        images_.push_back(std::move(image));
    }
    return true;
}

bool CImageList::DeleteImageList()
{
    if (!IsCreated()) return false;
    // The lifetime token stays, so controls still refer to the emptied list, and either Create can
    // fill it anew.
    images_.clear();
    width_ = height_ = 0;
    flags_ = 0;
    created_ = sized_ = false;
    return true;
}

COLORREF CImageList::GetPixel(int image, int x, int y) const
{
    if (image < 0 || image >= GetImageCount() || x < 0 || x >= width_ || y < 0 || y >= height_) return CLR_NONE;
    return images_[static_cast<std::size_t>(image)][static_cast<std::size_t>(y) * width_ + x];
}

bool CImageList::Draw(DrawContext& dc, int image, Point at) const
{
    if (image < 0 || image >= GetImageCount()) return false;
    dc.DrawPixels({at.x, at.y, at.x + width_, at.y + height_}, images_[static_cast<std::size_t>(image)]);
    return true;
}

}  // namespace ui
