#pragma once
// Where a body lands on a rendered picture: the centroid of its pixels, to
// compare with the projection's closed form.

namespace scene3d::testing {

struct Centroid {
    double x = 0, y = 0;
    int count = 0;
};

// The centroid of the pixels (x, y) of a width x height picture for which
// inside(x, y) holds, taking each pixel at its centre.
template <class Inside>
Centroid CentroidWhere(int width, int height, Inside inside)
{
    Centroid c;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            if (inside(x, y)) {
                c.x += x + 0.5;
                c.y += y + 0.5;
                ++c.count;
            }
    if (c.count) {
        c.x /= c.count;
        c.y /= c.count;
    }
    return c;
}

// Of the pixels for which inside(x, y) holds, only those whose four
// neighbours are inside too, so that lines a pixel or two across (the
// scene's axes) do not count; inside is only asked about pixels within the
// picture.
template <class Inside>
Centroid CentroidOfInterior(int width, int height, Inside inside)
{
    auto in = [&](int x, int y) { return x >= 0 && y >= 0 && x < width && y < height && inside(x, y); };
    return CentroidWhere(width, height, [&](int x, int y) {
        return in(x, y) && in(x - 1, y) && in(x + 1, y) && in(x, y - 1) && in(x, y + 1);
    });
}

}  // namespace scene3d::testing
