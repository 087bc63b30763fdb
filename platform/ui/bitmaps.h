#pragma once
// The bitmap resources of the system's dialogs, drawn by our own code: each
// bitmap is a picture of 0x00BBGGRR pixels found by its resource id.

#include <string>
#include <vector>

#include "platform/ui/drawcontext.h"

namespace ui {

struct BitmapResource {
    int width = 0;
    int height = 0;
    std::vector<COLORREF> pixels;  // row after row
    COLORREF Pixel(int x, int y) const { return pixels[static_cast<std::size_t>(y) * width + x]; }
};

// The bitmap of that id, or null for an unknown id.
KVX_UI_API const BitmapResource* FindBitmapResource(int id);

// The pictures that picture controls were given since the last call and
// the layer has no drawing of ("bitmap 223", "icon 240"), each once, in the
// order first given: such a control shows nothing. The tests fail on any
// (platform/ui/tests/missingpictures.cpp).
KVX_UI_API std::vector<std::string> TakeMissingPictures();
// Notes a picture control's image (a bitmap, or an icon of style SS_ICON)
// when the layer has none of that id; 0 shows nothing and is no fault.
void NoteMissingPicture(int id, bool icon);

// Bitmap ids the layer knows.
enum : int {
    // Two 16-pixel probe glyphs on white: an arrow into a box (inputs) and
    // one out of a box (outputs).
    IDB_PROBES = 250,
    // The tool-bar button that starts a multiple run, named by the
    // multiple-run wizard's last page.
    IDB_MULTIPLE_RUN = 202,

    // Pictures of the model hierarchy, 16 x 16 on white: a submodel closed
    // and open, and the pairs of the submodel chooser's further images.
    IDB_SUBMODEL = 137,
    IDB_SUBMODEL_OPEN = 141,
    IDB_TREE_VARIABLE = 135,
    IDB_TREE_VARIABLE_OPEN = 136,
    IDB_TREE_PARAMETER = 133,
    IDB_TREE_PARAMETER_OPEN = 134,
    // The favourites and probe lists of the variable chooser's tree.
    IDB_FAVORITES = 244,
    IDB_FAVORITES_OPEN = 245,
    IDB_INPUT_PROBES = 246,
    IDB_OUTPUT_PROBES = 247,
    IDB_INPUT_PROBES_OPEN = 248,
    IDB_OUTPUT_PROBES_OPEN = 249,
    // Row pictures of the variable chooser's list, ten 16-pixel images:
    // variable, state, dependent, rate, dependent (r), algebraic, (spare),
    // alias, parameter or constant, initial value.
    IDB_VARIABLE_KINDS = 140,
    // Row pictures of the parameter editor's lists: parameter, then
    // initial value or constant.
    IDB_PARAMETER_KINDS = 142,
    // The row picture of the numerical values list: a curve.
    IDB_CURVE = 119,
    // The scene object tree: one picture and its selected picture per
    // class of object.
    IDB_FRAME = 160,
    IDB_FRAME_SELECTED = 161,
    IDB_LIGHT = 143,
    IDB_LIGHT_SELECTED = 138,
    IDB_CAMERA = 156,
    IDB_CAMERA_SELECTED = 157,
    IDB_GEOMETRY_FILE = 158,
    IDB_GEOMETRY_FILE_SELECTED = 159,
    IDB_CUBE = 162,
    IDB_CUBE_SELECTED = 163,
    IDB_CYLINDER = 164,
    IDB_CYLINDER_SELECTED = 165,
    IDB_CONE = 166,
    IDB_CONE_SELECTED = 167,
    IDB_SQUARE = 168,
    IDB_SQUARE_SELECTED = 169,
    IDB_CIRCLE = 170,
    IDB_CIRCLE_SELECTED = 171,
    IDB_SPHERE = 172,
    IDB_SPHERE_SELECTED = 173,
    IDB_LINE = 174,
    IDB_LINE_SELECTED = 175,
    IDB_SPIRAL = 196,
    IDB_SPIRAL_SELECTED = 197,
    IDB_TORUS = 198,
    IDB_TORUS_SELECTED = 199,
    IDB_VECTOR_ARROW = 200,
    IDB_VECTOR_ARROW_SELECTED = 201,
    // The units editor's tree, fourteen 16-pixel images, a closed and an
    // open one each for: domain, quantity, unit, the domains, quantities
    // and units roots, alias.
    IDB_UNITS_TREE = 1013,
    // The side picture of the multiple-run wizard's first and last pages:
    // a family of response curves, one per run, over a plot grid.
    IDB_MULTIPLE_RUN_WIZARD = 223,
    // The units editor's start page: a ruler and a weight.
    IDB_UNITS_START = 1011,
    // The sample event of a discrete system, taken from the global time
    // grid (241) and from the previous sample event (240).
    IDB_SAMPLE_FROM_GRID = 241,
    IDB_SAMPLE_FROM_PREVIOUS = 240,
};

// The icons of the system: pictures with CLR_NONE where transparent, found
// by id and size (16 pixels, else 32); null for an unknown id.
KVX_UI_API const BitmapResource* FindIconResource(int id, int size);

class CWnd;
// The icon a push button of style BS_ICON shows in place of its text (which
// stays its name): the one of its SetIcon id in 32 pixels when that fits
// inside its frame, else in 16. Null for any other window, or when the
// layer has no picture of that id: the button then shows its text.
KVX_UI_API const BitmapResource* PushButtonIcon(const CWnd& window);

// A blank document in the size (at least 8 pixels), CLR_NONE around it: the
// picture of a file when nothing better is known of it.
KVX_UI_API BitmapResource DocumentPicture(int size);

// Icon ids the layer knows.
enum : int {
    // A target of the C-code generation: a document with a "C" tag.
    IDI_CODE_TARGET = 190,
    // A file of a type without a picture of its own: a blank document.
    IDI_DOCUMENT = 254,
    // Find: a magnifying glass (the units editor's find button).
    IDI_FIND = 1012,
    // The pack and unpack dialogs: files in a parcel.
    IDI_PACK = 240,
};

}  // namespace ui
