// carskin CAR_FILE STYLE OUT.jpg
//
// Draws the paint of a car as a 256 x 256 JPEG: the chassis outline of the
// car file's first shape where the chassis's texture region puts it, and a
// tire where the first tire's region puts it. STYLE is "classic" (red body,
// window and headlight at the front, dark tires with light hubs), one of the
// garage's paints "sky" (blue, white racing stripes), "lime" (green, yellow
// spots), "sunny" (yellow, orange flames), "grape" (purple, paper stars) and
// "tiger" (orange, ink stripes), or "ghost" (a pale wash with a dashed
// outline, for cars downloaded as ghosts).
// The same inputs give the same bytes.
#include <cstddef>
#include <cstdint>
#include <cstdio>

#include <cairo.h>
// jpeglib needs size_t and FILE declared first.
#include <jpeglib.h>
#include <libxml/parser.h>
#include <libxml/tree.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const int kSize = 256;

struct Rgb {
    double r, g, b;
};
Rgb hex(unsigned v) { return {((v >> 16) & 255) / 255.0, ((v >> 8) & 255) / 255.0, (v & 255) / 255.0}; }

const Rgb kInk = hex(0x1d2330);
const Rgb kPaper = hex(0xf4efe2);
const Rgb kRed = hex(0xe04b3c);
const Rgb kYellow = hex(0xf6d04d);
const Rgb kBlue = hex(0x3e7fd1);
const Rgb kGrey = hex(0x9a968c);
const Rgb kOrange = hex(0xf29b38);
const Rgb kGreen = hex(0x6bb851);
const Rgb kPurple = hex(0x8a5cc2);

enum class Pattern { None, Stripes, Spots, Flames, Stars, Tiger };

struct Style {
    const char* name;
    Rgb body;
    Pattern pattern;
};

const Style kStyles[] = {
    {"classic", kRed, Pattern::None},     {"sky", kBlue, Pattern::Stripes},  {"lime", kGreen, Pattern::Spots},
    {"sunny", kYellow, Pattern::Flames},  {"grape", kPurple, Pattern::Stars}, {"tiger", kOrange, Pattern::Tiger},
};

struct Pt {
    double x, y;
};

struct Region {
    Pt centre{0.5, 0.5};
    Pt size{1.0, 1.0};
};

// A small fixed random sequence for the hand-drawn wobble.
unsigned gSeed = 12345u;
double wobble()
{
    gSeed = gSeed * 1103515245u + 12345u;
    return ((gSeed >> 16) & 0x7fff) / 32767.0 - 0.5;
}

xmlNode* child(xmlNode* parent, const char* name)
{
    for (xmlNode* n = parent != nullptr ? parent->children : nullptr; n != nullptr; n = n->next) {
        if (n->type == XML_ELEMENT_NODE && std::strcmp(reinterpret_cast<const char*>(n->name), name) == 0) return n;
    }
    return nullptr;
}

std::string attr(xmlNode* n, const char* name)
{
    xmlChar* v = xmlGetProp(n, reinterpret_cast<const xmlChar*>(name));
    std::string s = v != nullptr ? reinterpret_cast<const char*>(v) : "";
    xmlFree(v);
    return s;
}

bool readRegion(xmlNode* element, Region& out)
{
    xmlNode* uv = child(element, "UVregion");
    if (uv == nullptr) return false;
    std::sscanf(attr(uv, "center").c_str(), "%lf %lf", &out.centre.x, &out.centre.y);
    std::sscanf(attr(uv, "size").c_str(), "%lf %lf", &out.size.x, &out.size.y);
    return true;
}

// The car's mapping from its own coordinates (y up) to texture pixels: the
// shape's box onto the texture region. The box is stretched differently
// across and up, so shapes meant to look round in the game are drawn in the
// car's coordinates.
struct Mapping {
    Pt centre;  // of the shape's box
    Pt perUnit; // pixels per car unit, across and down
    Pt origin;  // the region's centre in pixels

    Pt operator()(double x, double y) const
    {
        return {origin.x + (x - centre.x) * perUnit.x, origin.y - (y - centre.y) * perUnit.y};
    }
};

Mapping mappingOf(const std::vector<Pt>& shape, const Region& region)
{
    Pt lo = shape[0], hi = shape[0];
    for (const Pt& p : shape) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    }
    return {{(lo.x + hi.x) / 2, (lo.y + hi.y) / 2},
            {region.size.x / (hi.x - lo.x) * kSize, region.size.y / (hi.y - lo.y) * kSize},
            {region.centre.x * kSize, region.centre.y * kSize}};
}

std::vector<Pt> toPixels(const std::vector<Pt>& shape, const Mapping& map)
{
    std::vector<Pt> out;
    for (const Pt& p : shape) out.push_back(map(p.x, p.y));
    return out;
}

// A closed path through the points with a little wobble on every stretch.
void wobblyPath(cairo_t* cr, const std::vector<Pt>& pts, double amount)
{
    cairo_new_path(cr);
    for (std::size_t i = 0; i < pts.size(); ++i) {
        const Pt& a = pts[i];
        const Pt& b = pts[(i + 1) % pts.size()];
        if (i == 0) cairo_move_to(cr, a.x, a.y);
        const int pieces = 4;
        for (int k = 1; k <= pieces; ++k) {
            const double t = static_cast<double>(k) / pieces;
            const double w = k == pieces ? 0.0 : amount * wobble();
            cairo_line_to(cr, a.x + (b.x - a.x) * t + w, a.y + (b.y - a.y) * t + w);
        }
    }
    cairo_close_path(cr);
}

void setColour(cairo_t* cr, const Rgb& c, double alpha = 1.0) { cairo_set_source_rgba(cr, c.r, c.g, c.b, alpha); }

Rgb mix(const Rgb& a, const Rgb& b, double t) { return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t}; }

void hatch(cairo_t* cr, const Rgb& c, double spacing, double alpha)
{
    setColour(cr, c, alpha);
    cairo_set_line_width(cr, 1.5);
    for (double x = -kSize; x < 2 * kSize; x += spacing) {
        cairo_move_to(cr, x, 0);
        cairo_line_to(cr, x + kSize * 0.6, kSize);
    }
    cairo_stroke(cr);
}

// The style's pattern over the body's box (the caller clips to the body).
void drawPattern(cairo_t* cr, Pattern pattern, Pt lo, Pt hi)
{
    const double w = hi.x - lo.x, h = hi.y - lo.y;
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    switch (pattern) {
    case Pattern::None: break;
    case Pattern::Stripes:
        for (double off : {0.62, 0.76}) {
            setColour(cr, kPaper);
            cairo_set_line_width(cr, h * 0.08);
            cairo_move_to(cr, lo.x - 4, lo.y + h * off);
            cairo_line_to(cr, hi.x + 4, lo.y + h * off + wobble() * 2);
            cairo_stroke(cr);
        }
        break;
    case Pattern::Spots:
        for (int i = 0; i < 9; ++i) {
            const double x = lo.x + w * (0.08 + 0.1 * i), y = lo.y + h * (i % 2 == 0 ? 0.62 : 0.82);
            cairo_arc(cr, x, y, h * (0.06 + 0.02 * (i % 3)), 0, 2 * M_PI);
            setColour(cr, kYellow);
            cairo_fill_preserve(cr);
            setColour(cr, kInk);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        break;
    case Pattern::Flames:
        cairo_move_to(cr, lo.x, hi.y);
        for (int i = 0; i <= 6; ++i) {
            cairo_line_to(cr, lo.x + w * (0.05 + 0.09 * i), lo.y + h * (0.45 + 0.05 * (i % 2)));
            cairo_line_to(cr, lo.x + w * (0.1 + 0.09 * i), lo.y + h * 0.75);
        }
        cairo_line_to(cr, lo.x + w * 0.7, hi.y);
        cairo_close_path(cr);
        setColour(cr, kOrange);
        cairo_fill_preserve(cr);
        setColour(cr, kRed);
        cairo_set_line_width(cr, 2.5);
        cairo_stroke(cr);
        break;
    case Pattern::Stars:
        for (int i = 0; i < 6; ++i) {
            const double cx = lo.x + w * (0.1 + 0.15 * i), cy = lo.y + h * (i % 2 == 0 ? 0.66 : 0.84);
            const double r = h * 0.09;
            for (int k = 0; k < 10; ++k) {
                const double a = -M_PI / 2 + k * M_PI / 5, rr = k % 2 == 0 ? r : r * 0.45;
                if (k == 0) cairo_move_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
                else cairo_line_to(cr, cx + std::cos(a) * rr, cy + std::sin(a) * rr);
            }
            cairo_close_path(cr);
            setColour(cr, kPaper);
            cairo_fill_preserve(cr);
            setColour(cr, kInk);
            cairo_set_line_width(cr, 1.5);
            cairo_stroke(cr);
        }
        break;
    case Pattern::Tiger:
        setColour(cr, kInk);
        cairo_set_line_width(cr, h * 0.05);
        for (int i = 0; i < 8; ++i) {
            const double x = lo.x + w * (0.06 + 0.12 * i);
            cairo_move_to(cr, x, hi.y + 2);
            cairo_line_to(cr, x + w * 0.03, lo.y + h * 0.72);
            cairo_line_to(cr, x - w * 0.01, lo.y + h * (0.5 + 0.05 * (i % 2)));
            cairo_stroke(cr);
        }
        break;
    }
}

// An ellipse of the given radii in car units, round in the game.
void carEllipse(cairo_t* cr, const Mapping& map, double x, double y, double rx, double ry)
{
    const Pt c = map(x, y);
    cairo_save(cr);
    cairo_translate(cr, c.x, c.y);
    cairo_scale(cr, rx * map.perUnit.x, ry * map.perUnit.y);
    cairo_new_sub_path(cr);
    cairo_arc(cr, 0, 0, 1, 0, 2 * M_PI);
    cairo_restore(cr);
}

// A rounded rectangle in car units (left, bottom, right, top), round corners in the game.
void carRoundedRect(cairo_t* cr, const Mapping& map, double x0, double y0, double x1, double y1, double r)
{
    const double corners[4][3] = {{x1 - r, y1 - r, 0.0}, {x0 + r, y1 - r, 0.5 * M_PI},
                                  {x0 + r, y0 + r, M_PI}, {x1 - r, y0 + r, 1.5 * M_PI}};
    cairo_new_path(cr);
    for (const auto& c : corners) {
        for (int k = 0; k <= 6; ++k) {
            const double a = c[2] + k * (0.5 * M_PI) / 6;
            const Pt p = map(c[0] + std::cos(a) * r, c[1] + std::sin(a) * r);
            if (k == 0 && &c == &corners[0]) cairo_move_to(cr, p.x, p.y);
            else cairo_line_to(cr, p.x, p.y);
        }
    }
    cairo_close_path(cr);
}

// The squashy car of the menus and the tour, on this car's body: the paint
// with a light hatching, and in the cabin's front a rounded window with a
// happy face looking the way the car drives (right).
void drawBody(cairo_t* cr, const std::vector<Pt>& shape, const Mapping& map, bool ghost, const Style& style)
{
    const std::vector<Pt> px = toPixels(shape, map);
    const Rgb body = ghost ? mix(kGrey, kBlue, 0.25) : style.body;
    const double inkAlpha = ghost ? 0.5 : 1.0;
    cairo_save(cr);
    wobblyPath(cr, px, 1.2);
    setColour(cr, body, ghost ? 0.55 : 1.0);
    cairo_fill_preserve(cr);
    cairo_clip_preserve(cr);
    cairo_new_path(cr);
    hatch(cr, ghost ? kPaper : kInk, 10.0, ghost ? 0.5 : 0.18);

    Pt lo = px[0], hi = px[0];
    for (const Pt& p : px) {
        lo = {std::fmin(lo.x, p.x), std::fmin(lo.y, p.y)};
        hi = {std::fmax(hi.x, p.x), std::fmax(hi.y, p.y)};
    }
    if (!ghost) drawPattern(cr, style.pattern, lo, hi);

    // The window sits under the roof's front half, in car units from the top
    // of the shape's box, so it fits any car drawn on these regions.
    double top = shape[0].y, front = shape[0].x;
    for (const Pt& p : shape) {
        top = std::fmax(top, p.y);
        front = std::fmax(front, p.x);
    }
    const double x0 = front - 2.05, x1 = front - 1.2, y1 = top - 0.12, y0 = top - 0.46;
    const double ink = 0.06;  // the window's ink line, car units
    carRoundedRect(cr, map, x0, y0, x1, y1, 0.13);
    setColour(cr, ghost ? kPaper : hex(0xd8ecf7), ghost ? 0.6 : 1.0);
    cairo_fill_preserve(cr);
    setColour(cr, kInk, inkAlpha);
    cairo_set_line_width(cr, ink * map.perUnit.x);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_stroke(cr);
    // The face: an eye towards the front and a smile under it.
    const double w = x1 - x0, h = y1 - y0;
    carEllipse(cr, map, x0 + 0.7 * w, y1 - 0.36 * h, 0.07, 0.07);
    setColour(cr, kInk, inkAlpha);
    cairo_fill(cr);
    const Pt smile[3] = {map(x0 + 0.36 * w, y1 - 0.56 * h), map(x0 + 0.5 * w, y1 - 0.75 * h),
                         map(x0 + 0.68 * w, y1 - 0.7 * h)};
    cairo_move_to(cr, smile[0].x, smile[0].y);
    cairo_curve_to(cr, smile[1].x, smile[1].y, smile[1].x, smile[1].y, smile[2].x, smile[2].y);
    cairo_set_line_width(cr, 0.055 * map.perUnit.x);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    cairo_stroke(cr);
    cairo_restore(cr);

    wobblyPath(cr, px, 1.2);
    setColour(cr, kInk, ghost ? 0.6 : 1.0);
    cairo_set_line_width(cr, 4.0);
    cairo_set_line_join(cr, CAIRO_LINE_JOIN_ROUND);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    if (ghost) {
        const double dash[2] = {10.0, 7.0};
        cairo_set_dash(cr, dash, 2, 0.0);
    }
    cairo_stroke(cr);
    cairo_set_dash(cr, nullptr, 0, 0.0);
}

// The menus' tyre: ink rubber to the region's edge (so no paper shows at the
// rim), a few faint tread marks that show it turning, a paper hub ringed in ink.
void drawTire(cairo_t* cr, const Region& region, bool ghost)
{
    const double cx = region.centre.x * kSize, cy = region.centre.y * kSize;
    const double r = std::fmin(region.size.x, region.size.y) * kSize * 0.5;
    cairo_rectangle(cr, cx - r, cy - r, 2 * r, 2 * r);
    setColour(cr, ghost ? mix(kInk, kGrey, 0.6) : mix(kInk, kGrey, 0.08));
    cairo_fill(cr);
    setColour(cr, ghost ? kPaper : kGrey, 0.35);
    cairo_set_line_width(cr, 3.0);
    cairo_set_line_cap(cr, CAIRO_LINE_CAP_ROUND);
    for (int i = 0; i < 6; ++i) {
        const double a = i * M_PI / 3.0;
        cairo_move_to(cr, cx + std::cos(a) * r * 0.7, cy + std::sin(a) * r * 0.7);
        cairo_line_to(cr, cx + std::cos(a) * r * 0.86, cy + std::sin(a) * r * 0.86);
    }
    cairo_stroke(cr);
    cairo_arc(cr, cx, cy, r * 0.46, 0, 2 * M_PI);
    setColour(cr, kPaper, ghost ? 0.7 : 1.0);
    cairo_fill_preserve(cr);
    setColour(cr, kInk);
    cairo_set_line_width(cr, 3.0);
    cairo_stroke(cr);
}

void paper(cairo_t* cr)
{
    setColour(cr, kPaper);
    cairo_paint(cr);
    // Faint grain.
    for (int i = 0; i < 1500; ++i) {
        const double x = (wobble() + 0.5) * kSize, y = (wobble() + 0.5) * kSize;
        setColour(cr, kGrey, 0.08);
        cairo_rectangle(cr, x, y, 1.5, 1.5);
        cairo_fill(cr);
    }
}

bool writeJpeg(cairo_surface_t* surface, const char* path)
{
    FILE* f = std::fopen(path, "wb");
    if (f == nullptr) return false;
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    jpeg_stdio_dest(&c, f);
    c.image_width = kSize;
    c.image_height = kSize;
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 92, TRUE);
    jpeg_start_compress(&c, TRUE);
    const unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    std::vector<unsigned char> row(kSize * 3);
    while (c.next_scanline < c.image_height) {
        const auto* px = reinterpret_cast<const uint32_t*>(data + c.next_scanline * stride);
        for (int x = 0; x < kSize; ++x) {
            row[x * 3] = (px[x] >> 16) & 255;
            row[x * 3 + 1] = (px[x] >> 8) & 255;
            row[x * 3 + 2] = px[x] & 255;
        }
        JSAMPROW r = row.data();
        jpeg_write_scanlines(&c, &r, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return std::fclose(f) == 0;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4) {
        std::fprintf(stderr, "usage: carskin CAR_FILE classic|sky|lime|sunny|grape|tiger|ghost OUT.jpg\n");
        return 2;
    }
    const bool ghost = std::strcmp(argv[2], "ghost") == 0;
    const Style* style = ghost ? &kStyles[0] : nullptr;
    for (const Style& s : kStyles) {
        if (std::strcmp(argv[2], s.name) == 0) style = &s;
    }
    if (style == nullptr) {
        std::fprintf(stderr, "carskin: no style %s\n", argv[2]);
        return 2;
    }
    xmlDoc* doc = xmlReadFile(argv[1], nullptr, XML_PARSE_NONET);
    xmlNode* root = doc != nullptr ? xmlDocGetRootElement(doc) : nullptr;
    std::vector<Pt> shape;
    for (xmlNode* p = child(child(root, "Shape1"), "Point"); p != nullptr; p = p->next) {
        if (p->type != XML_ELEMENT_NODE) continue;
        shape.push_back({std::atof(attr(p, "x").c_str()), std::atof(attr(p, "y").c_str())});
    }
    Region chassis, tire{{0.5, 0.5}, {1.0, 1.0}};
    const bool chassisRegion = readRegion(child(root, "Chassis"), chassis);
    const bool tireRegion = readRegion(child(root, "Tire"), tire);
    xmlFreeDoc(doc);
    if (shape.size() < 3 || !chassisRegion || !tireRegion) {
        std::fprintf(stderr, "carskin: %s needs a Shape1 of 3 points or more and texture regions for the chassis "
                             "and the first tire\n", argv[1]);
        return 1;
    }

    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, kSize, kSize);
    cairo_t* cr = cairo_create(surface);
    paper(cr);
    drawBody(cr, shape, mappingOf(shape, chassis), ghost, *style);
    drawTire(cr, tire, ghost);
    cairo_destroy(cr);
    cairo_surface_flush(surface);
    // A .png name writes a PNG instead, to look at the drawing without a JPEG viewer.
    const std::string out = argv[3];
    const bool png = out.size() > 4 && out.compare(out.size() - 4, 4, ".png") == 0;
    const bool ok = png ? cairo_surface_write_to_png(surface, argv[3]) == CAIRO_STATUS_SUCCESS : writeJpeg(surface, argv[3]);
    cairo_surface_destroy(surface);
    if (!ok) {
        std::fprintf(stderr, "carskin: could not write %s\n", argv[3]);
        return 1;
    }
    return 0;
}
