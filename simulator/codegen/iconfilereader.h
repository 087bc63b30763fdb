#pragma once
// The reader of icon files (.ico) that gives each code-generation target its
// picture. Every count, size and offset of the file is checked against the
// file's own size before it is used.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/ui/drawcontext.h"

struct IconFileImage {
    std::vector<std::uint8_t> data;  // the image's bytes (bitmap info header first)
    int width = 0;
    int height = 0;     // half the bitmap height (colour and mask bitmaps)
    int colourBits = 0; // planes times bits per pixel
};

struct IconFile {
    std::string path;
    std::vector<IconFileImage> images;
};

// An icon as the dialog's image list keeps it: the picture of one image.
struct IconPicture {
    int width = 0;
    int height = 0;
    int colourBits = 0;
    std::vector<std::uint8_t> data;
    // The picture, row after row from the top, 0x00BBGGRR or CLR_NONE where
    // the mask (or the alpha of a 32-bit image) leaves it transparent.
    std::vector<ui::COLORREF> pixels;
};

// The file's images, or null after a message box (caption: the path) with
// one of "Error Opening File for Reading", "Error Allocating Memory",
// "Error Reading File Header", "Error Reading File", "Error Seeking in File"
// or "Error Converting to Internal Format".
std::unique_ptr<IconFile> IconFileReader(const std::string& path);

// An icon from an image: null without data, for sizes and colour depths no
// icon has, for compressed bitmaps and for data too short for the picture.
std::unique_ptr<IconPicture> CreateIconFromImage(const IconFileImage* image);
