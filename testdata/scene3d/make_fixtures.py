#!/usr/bin/env python3
"""Writes the STL, DXF, texture and X fixtures of the scene library's reader tests.

Run once from this folder; the outputs are stored beside it. Binary STL is
packed with struct (little-endian), DXF is written group by group. The
coordinates follow simple rules the tests state again as closed forms.
"""
import struct
import zlib


def facet_text(n, vs):
    lines = ["  facet normal %g %g %g" % n, "    outer loop"]
    lines += ["      vertex %g %g %g" % v for v in vs]
    lines += ["    endloop", "  endfacet"]
    return "\n".join(lines) + "\n"


# Triangle j: normal (0, 0, j), corners (j, 0, 0), (j + 1, 0, 0), (j, 1, 0.5 j).
def triangle(j):
    return (0.0, 0.0, float(j)), [(j, 0.0, 0.0), (j + 1.0, 0.0, 0.0), (float(j), 1.0, 0.5 * j)]


def write(name, data):
    mode = "wb" if isinstance(data, bytes) else "w"
    with open(name, mode, newline="" if mode == "w" else None) as f:
        f.write(data)


def stl_binary(count, records, header=b"binary fixture"):
    out = header.ljust(80, b" ") + struct.pack("<I", count)
    for j in range(records):
        n, vs = triangle(j)
        out += struct.pack("<12fH", *n, *[c for v in vs for c in v], 0)
    return out


def stl_fixtures():
    two = "SOLID two\n" + facet_text(*triangle(0)) + facet_text(*triangle(1)) + "endsolid two\n"
    write("two_facets.stl", two)
    write("two_facets_crlf.stl", two.replace("\n", "\r\n"))
    write("empty_solid.stl", "solid nothing\nendsolid nothing\n")
    # Second facet broken off after its first vertex.
    broken = "solid broken\n" + facet_text(*triangle(0))
    broken += "facet normal 0 0 1\nouter loop\nvertex 1 2 3\nvertex oops\n"
    write("broken_facet.stl", broken)
    write("binary_none.stl", stl_binary(0, 0))
    write("binary_two.stl", stl_binary(2, 2))
    write("binary_extra_record.stl", stl_binary(2, 3))
    # Three announced, two and a half present.
    write("binary_truncated.stl", stl_binary(3, 3)[:84 + 125])
    write("binary_solid_header.stl", stl_binary(2, 2, b"solid made by an exporter"))
    write("header_only.stl", b"x" * 50)


def dxf(groups):
    return "".join("%s\n%s\n" % (c, v) for c, v in groups)


def face(layer, corners, color=None):
    g = [(0, "3DFACE"), (8, layer)]
    if color is not None:
        g.append((62, color))
    for k, (x, y, z) in enumerate(corners):
        g += [(10 + k, x), (20 + k, y), (30 + k, z)]
    return g


def section(name, body):
    return [(0, "SECTION"), (2, name)] + body + [(0, "ENDSEC")]


QUAD_A = [(0, 0, 0), (1, 0, 0), (1, 1, 0), (0, 1, 0)]
QUAD_B = [(0, 0, 1), (2, 0, 1), (2, 3, 1), (0, 3, 2)]
TRIANGLE = [(0, 0, 0), (1, 0, 0), (0, 1, 0), (0, 1, 0)]


def mesh_polyline(layer, m, n, flags, extra=0):
    # Point (r, c) of the grid lies at (c, r, r * c).
    g = [(0, "POLYLINE"), (8, layer), (66, 1), (70, flags), (71, m), (72, n)]
    for k in range(m * n + extra):
        r, c = divmod(k, n)
        g += [(0, "VERTEX"), (8, layer), (10, c), (20, r), (30, r * c), (70, 64)]
    return g + [(0, "SEQEND"), (8, layer)]


def dxf_fixtures():
    header = section("HEADER", [(9, "$ACADVER"), (1, "AC1009")])
    tail = [(0, "EOF")]
    write("two_faces.dxf", dxf(header + section("ENTITIES", face("0", QUAD_A) + face("0", QUAD_B)) + tail))
    write("triangle.dxf", dxf(section("ENTITIES", face("0", TRIANGLE, 3)) + tail))
    write("two_layers.dxf",
          dxf(section("ENTITIES", face("first", QUAD_A) + face("second", TRIANGLE) + face("first", QUAD_B)) + tail))
    write("mesh_3x4_closed.dxf", dxf(section("ENTITIES", mesh_polyline("M", 3, 4, 16 | 1 | 32, extra=2)) + tail))
    write("mesh_3x4_open.dxf", dxf(section("ENTITIES", mesh_polyline("M", 3, 4, 16)) + tail))
    # A 2D polyline (no mesh bit) before a face: adds nothing, reading goes on.
    write("polyline_2d.dxf",
          dxf(section("ENTITIES", mesh_polyline("P", 2, 2, 0) + face("F", TRIANGLE)) + tail))
    block = [(0, "BLOCK"), (8, "0"), (2, "PART"), (70, 0), (10, 0), (20, 0), (30, 0)]
    block += face("B", QUAD_B) + [(0, "ENDBLK")]
    insert = [(0, "INSERT"), (8, "0"), (66, 1), (2, "PART"), (10, 5), (20, 5), (30, 5),
              (0, "ATTRIB"), (8, "0"), (1, "value"), (2, "TAG"), (0, "SEQEND"), (8, "0")]
    write("inserts_only.dxf", dxf(section("BLOCKS", block) + section("ENTITIES", insert) + tail))
    # Windows line ends, blanks before the codes, no EOF group.
    text = dxf(section("ENTITIES", face("0", QUAD_A)))
    text = "".join(("  " + l if i % 2 == 0 else l) for i, l in enumerate(text.splitlines(True)))
    write("crlf_blanks.dxf", text.replace("\n", "\r\n"))
    # A keyword with a blank after it is no keyword.
    write("blank_keyword.dxf", dxf(section("ENTITIES", [(0, "3DFACE ")] + face("0", QUAD_A)[1:]) + tail))
    # Cut off inside the second face: the first stays.
    full = dxf(section("ENTITIES", face("0", QUAD_A) + face("0", QUAD_B)))
    write("truncated.dxf", full[:full.rindex("3DFACE") + 20])
    write("bad_number.dxf", dxf(section("ENTITIES", face("0", QUAD_A) + [(0, "3DFACE"), (8, "0"), (10, "1.5x")])))
    # A mesh asking for 32767 x 32767 points with three vertices.
    write("huge_mesh.dxf", dxf(section("ENTITIES", [(0, "POLYLINE"), (8, "H"), (70, 16), (71, 32767), (72, 32767),
                                                    (0, "VERTEX"), (10, 1), (0, "SEQEND")]
                                       + face("F", TRIANGLE)) + tail))


# Texture pixel (x, y), row 0 at the top: red 40 x + 10, green 50 y + 5, blue 7.
def texel(x, y):
    return (40 * x + 10, 50 * y + 5, 7)


def bmp(width, height, bits, rows, palette=b"", compression=0, top_down=False, extra=b""):
    """rows: the pixel bytes of each stored row (unpadded), in file order."""
    stride = ((width * bits + 31) // 32) * 4
    pixels = b"".join(r.ljust(stride, b"\0") for r in rows) if compression != 1 else rows
    info = struct.pack("<IiiHHIIiiII", 40, width, -height if top_down else height, 1, bits, compression,
                       len(pixels), 2835, 2835, len(palette) // 4, 0)
    off = 14 + len(info) + len(extra) + len(palette)
    head = struct.pack("<2sIHHI", b"BM", off + len(pixels), 0, 0, off)
    return head + info + extra + palette + pixels


def texture_fixtures():
    w, h = 3, 2
    rows24 = [b"".join(bytes(reversed(texel(x, y))) for x in range(w)) for y in reversed(range(h))]
    write("rgb24_3x2.bmp", bmp(w, h, 24, rows24))
    rows32 = [b"".join(bytes(reversed(texel(x, y))) + b"\xff" for x in range(w)) for y in range(h)]
    write("rgb32_topdown_3x2.bmp", bmp(w, h, 32, rows32, top_down=True))
    # Palette entry i holds texel(i % 3, i // 3); pixel (x, y) uses entry x + 3 y.
    palette = b"".join(bytes(reversed(texel(i % 3, i // 3))) + b"\0" for i in range(6))
    rows8 = [bytes(x + 3 * y for x in range(w)) for y in reversed(range(h))]
    write("indexed8_3x2.bmp", bmp(w, h, 8, rows8, palette))
    # 1 bit, 10 wide: pixel (x, y) is white when x + y is odd.
    mono = bytes([0, 0, 0, 0]) + bytes([255, 255, 255, 0])
    rows1 = []
    for y in reversed(range(2)):
        bits = [(x + y) % 2 for x in range(10)]
        val = 0
        for b in bits:
            val = val << 1 | b
        val <<= 6
        rows1.append(val.to_bytes(2, "big"))
    write("mono1_10x2.bmp", bmp(10, 2, 1, rows1, mono))
    # RLE8: bottom row three of entry 1, top row entries 0, 2, 4 absolute... as runs.
    rle = bytes([3, 1, 0, 0, 1, 0, 1, 2, 1, 4, 0, 1])
    write("rle8_3x2.bmp", bmp(w, h, 8, rle, palette, compression=1))
    write("truncated.bmp", bmp(w, h, 24, rows24)[:-5])
    write("huge.bmp", bmp(100000, 100000, 24, [])[:60])
    ppm = "P3\n# a comment\n3 2\n255\n" + "\n".join(" ".join("%d %d %d" % texel(x, y) for x in range(w))
                                                       for y in range(h)) + "\n"
    write("plain_3x2.ppm", ppm)
    raw = b"P6 3 2 255\n" + b"".join(bytes(texel(x, y)) for y in range(h) for x in range(w))
    write("raw_3x2.ppm", raw)
    wide = b"P6\n3 2\n1000\n" + b"".join(struct.pack(">3H", *[v * 1000 // 255 for v in texel(x, y)])
                                          for y in range(h) for x in range(w))
    write("raw16_3x2.ppm", wide)
    write("truncated.ppm", raw[:-1])
    write("zero_max.ppm", b"P6 3 2 0\n" + bytes(18))


# X files in binary form: tokens as little-endian words, names and lists
# with their lengths.
def x_name(text):
    return struct.pack("<HI", 1, len(text)) + text.encode()


def x_ints(*values):
    return struct.pack("<HI%dI" % len(values), 6, len(values), *values)


def x_floats(*values):
    return struct.pack("<HI%df" % len(values), 7, len(values), *values)


X_OPEN = struct.pack("<H", 0x0A)
X_CLOSE = struct.pack("<H", 0x0B)


# Compressed X files: blocks of raw deflate data, each at most 32786 bytes
# inflated and using the block before as its dictionary.
def x_compressed(header, body, block=40):
    out = header + bytes(6)
    previous = b""
    for at in range(0, len(body), block):
        part = body[at:at + block]
        z = zlib.compressobj(9, zlib.DEFLATED, -15, zdict=previous) if previous else zlib.compressobj(9, zlib.DEFLATED, -15)
        data = z.compress(part) + z.flush(zlib.Z_SYNC_FLUSH)
        out += struct.pack("<HH", len(data), 0x4B43) + data
        previous = part
    return out


def x_fixtures():
    # The triangle of triangle.x without its material, in each encoding.
    mesh = (x_name("Frame") + x_name("Tri") + X_OPEN + x_name("Mesh") + X_OPEN + x_ints(3) +
            x_floats(0, 0, 1, 1, 0, 1, 0, 1, 1) + x_ints(1, 3, 0, 1, 2) + X_CLOSE + X_CLOSE)
    write("xfiles/triangle_bin.x", b"xof 0302bin 0032" + mesh)
    write("xfiles/triangle_bzip.x", x_compressed(b"xof 0302bzip0032", mesh))
    with open("xfiles/triangle.x", "rb") as f:
        text = f.read()
    write("xfiles/triangle_tzip.x", x_compressed(b"xof 0302tzip0032", text[text.index(b"\n") + 1:]))
    # Counts far beyond the data that follows them: 20 million vertices, a
    # face of 20 million corners, 20 million skin weights.
    write("xfiles/many_vertices.x", "xof 0302txt 0032\nMesh {\n 20000000;\n 0.0;0.0;0.0;;\n 1;\n 3;0,0,0;;\n}\n")
    write("xfiles/many_vertices_bin.x", b"xof 0302bin 0032" + x_name("Mesh") + X_OPEN + x_ints(20000000) +
          x_floats(0, 0, 0) + x_ints(0) + X_CLOSE)
    write("xfiles/many_corners_bin.x", b"xof 0302bin 0032" + x_name("Mesh") + X_OPEN + x_ints(1) +
          x_floats(0, 0, 0) + x_ints(1, 20000000, 0) + X_CLOSE)
    write("xfiles/many_weights.x", "xof 0302txt 0032\nMesh {\n 1;\n 0.0;0.0;0.0;;\n 0;\n"
          " SkinWeights {\n  \"Bone\";\n  20000000;\n  0;\n }\n}\n")
    # Blocks that inflate to nothing, each of which once reserved a whole
    # inflated block.
    write("xfiles/empty_blocks.x", b"xof 0302tzip0032" + bytes(6) + struct.pack("<HH", 0, 0x4B43) * 20000)
    # Two material lists in one mesh: the second gives the importer material
    # indices of faces that are not there.
    write("xfiles/two_material_lists.x", "xof 0302txt 0032\nMesh {\n 3;\n 0;0;0;,\n 1;0;0;,\n 0;1;0;;\n 1;\n"
          " 3;0,1,2;;\n MeshMaterialList {\n  1;\n  1;\n  0;;\n  Material { 1;0;0;1;; 0; 0;0;0;; 0;0;0;; }\n }\n"
          " MeshMaterialList {\n  2;\n  1;\n  1;;\n  {M}\n  {M}\n }\n}\n")
    # A material index for a mesh without faces: the importer sorts a face
    # it does not have into a mesh (93 bytes, as reported).
    write("xfiles/faceless_material.x", "xof 0302txt 0032\nMesh {3;\n0;0;0;, 1;0;0;, 0;10;3;;\n 0;\n"
          " MeshMaterialList {\n1; 1; 0;;\n {M}\n }}")
    # A frame name longer than the importer's name field, into which it
    # copies the whole name.
    write("xfiles/long_frame_name.x", "xof 0302txt 0032\nFrame " + "N" * 2000 + " {\n Mesh {\n 3;\n 0;0;0;,\n"
          " 1;0;0;,\n 0;1;0;;\n 1;\n 3;0,1,2;;\n }\n}")
    # Honest counts, compressed: one vertex with normals, eight sets of
    # texture points and eight of colours, and 1.5 million triangles on it.
    # Some 40 KB that inflate to 27 MB of text, of which the importer would
    # build a vertex with every channel for each of the 4.5 million corners.
    faces = 1500000
    body = "Mesh {\n 1;\n 0;0;0;;\n %d;\n" % faces + "3;0,0,0;,\n" * (faces - 1) + "3;0,0,0;;\n"
    body += " MeshNormals {\n 1;\n 0;0;1;;\n %d;\n" % faces + "3;0,0,0;,\n" * (faces - 1) + "3;0,0,0;;\n }\n"
    body += " MeshTextureCoords {\n 1;\n 0;0;;\n }\n" * 8
    body += " MeshVertexColors {\n 1;\n 0;1;1;1;1;;\n }\n" * 8
    body += "}\n"
    write("xfiles/many_channels_tzip.x", x_compressed(b"xof 0302tzip0032", body.encode(), block=32768))


stl_fixtures()
dxf_fixtures()
texture_fixtures()
x_fixtures()
