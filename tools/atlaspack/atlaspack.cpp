// atlaspack --out DIR --name NAME [--page-prefix PREFIX] [--base-path PATH]
//           [--root DIR] [--max-size N] IMAGE.png...
//
// Packs the images onto as few pages as it can, all of one power-of-two
// size (at most N x N, default 1024), and writes the pages as DIR/NAME0.png,
// DIR/NAME1.png, ... and the atlas as DIR/NAME.xml. Every image keeps a
// 2-pixel gutter on each side, filled with copies of its edge pixels so that
// filtering at a region's border never picks up a neighbour.
//
// In the XML a page's file is PREFIX + its file name (the name the game asks
// the texture cache for), a region's filename is the image's path relative
// to --root (its file name alone without it), and --base-path becomes the
// textureBasePath of the regions. Without images the atlas has one empty
// 8 x 8 page and no regions, so a set whose pictures are still to come
// already loads.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "ToolFiles.h"

namespace {

const unsigned kGutter = 2; // pixels on every side of an image

struct Image {
    std::string name; // region filename
    unsigned width = 0;
    unsigned height = 0;
    std::vector<std::uint8_t> rgba; // straight alpha
    unsigned page = 0, x = 0, y = 0; // placement of the picture (inside its gutter)
};

bool readPNG(const std::string& path, Image& out)
{
    std::string error;
    if (ToolFiles::readPNG(path, out.width, out.height, out.rgba, error)) return true;
    std::fprintf(stderr, "atlaspack: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

bool writePNG(const std::string& path, unsigned w, unsigned h, const std::vector<std::uint8_t>& rgba)
{
    std::string error;
    if (ToolFiles::writePNG(path, w, h, rgba, error)) return true;
    std::fprintf(stderr, "atlaspack: %s: %s\n", path.c_str(), error.c_str());
    return false;
}

// Shelf packing of cells (images plus gutters) in the given order onto pages
// of w x h; fills placements. False when a single page is required and does
// not suffice, or an image does not fit a page at all.
bool pack(std::vector<Image*>& order, unsigned w, unsigned h, bool singlePage, unsigned& pageCount)
{
    unsigned page = 0, x = 0, y = 0, shelf = 0;
    for (Image* img : order) {
        const unsigned cw = img->width + 2 * kGutter;
        const unsigned ch = img->height + 2 * kGutter;
        if (cw > w || ch > h) return false;
        if (x + cw > w) { // next shelf
            x = 0;
            y += shelf;
            shelf = 0;
        }
        if (y + ch > h) { // next page
            if (singlePage) return false;
            ++page;
            x = y = shelf = 0;
        }
        img->page = page;
        img->x = x + kGutter;
        img->y = y + kGutter;
        x += cw;
        shelf = std::max(shelf, ch);
    }
    pageCount = page + 1;
    return true;
}

// Copies the image and extrudes its edge pixels into the gutter.
void blit(const Image& img, unsigned pageW, std::vector<std::uint8_t>& page)
{
    const int g = static_cast<int>(kGutter);
    for (int y = -g; y < static_cast<int>(img.height) + g; ++y) {
        const int sy = std::clamp(y, 0, static_cast<int>(img.height) - 1);
        for (int x = -g; x < static_cast<int>(img.width) + g; ++x) {
            const int sx = std::clamp(x, 0, static_cast<int>(img.width) - 1);
            const std::uint8_t* src = &img.rgba[(static_cast<std::size_t>(sy) * img.width + sx) * 4];
            std::uint8_t* dst = &page[((static_cast<std::size_t>(img.y) + y) * pageW + img.x + x) * 4];
            std::memcpy(dst, src, 4);
        }
    }
}

int usage()
{
    std::fprintf(stderr, "usage: atlaspack --out DIR --name NAME [--page-prefix PREFIX] [--base-path PATH]\n"
                         "                 [--root DIR] [--max-size N] IMAGE.png...\n");
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    std::string outDir, name, pagePrefix, basePath, root;
    bool hasBasePath = false;
    unsigned maxSize = 1024;
    std::vector<std::string> inputs;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        const bool hasValue = i + 1 < argc;
        if (arg == "--out" && hasValue) {
            outDir = argv[++i];
        } else if (arg == "--name" && hasValue) {
            name = argv[++i];
        } else if (arg == "--page-prefix" && hasValue) {
            pagePrefix = argv[++i];
        } else if (arg == "--base-path" && hasValue) {
            basePath = argv[++i];
            hasBasePath = true;
        } else if (arg == "--root" && hasValue) {
            root = argv[++i];
        } else if (arg == "--max-size" && hasValue) {
            maxSize = static_cast<unsigned>(std::strtoul(argv[++i], nullptr, 10));
        } else if (arg.rfind("--", 0) == 0) {
            return usage();
        } else {
            inputs.push_back(arg);
        }
    }
    if (outDir.empty() || name.empty() || maxSize < 8 || (maxSize & (maxSize - 1)) != 0) {
        return usage();
    }

    std::vector<Image> images(inputs.size());
    for (std::size_t i = 0; i < inputs.size(); ++i) {
        if (!readPNG(inputs[i], images[i])) return 1;
        const std::filesystem::path p(inputs[i]);
        images[i].name = root.empty() ? p.filename().string() : p.lexically_relative(root).generic_string();
    }

    // Tallest first, then widest, then by name: the same inputs always give the same pages.
    std::vector<Image*> order;
    for (Image& img : images) order.push_back(&img);
    std::sort(order.begin(), order.end(), [](const Image* a, const Image* b) {
        if (a->height != b->height) return a->height > b->height;
        if (a->width != b->width) return a->width > b->width;
        return a->name < b->name;
    });

    // The smallest page that takes everything, growing width first; else as
    // many pages of the largest size as needed.
    unsigned pageW = 0, pageH = 0, pageCount = 0;
    for (unsigned w = 8, h = 8; w <= maxSize && h <= maxSize; (w == h ? w : h) *= 2) {
        if (pack(order, w, h, true, pageCount)) {
            pageW = w;
            pageH = h;
            break;
        }
    }
    if (pageW == 0) {
        if (!pack(order, maxSize, maxSize, false, pageCount)) {
            std::fprintf(stderr, "atlaspack: an image with its gutter is larger than %u x %u\n", maxSize, maxSize);
            return 1;
        }
        pageW = pageH = maxSize;
    }

    std::vector<std::vector<std::uint8_t>> pages(pageCount,
                                                 std::vector<std::uint8_t>(std::size_t(pageW) * pageH * 4, 0));
    for (const Image& img : images) blit(img, pageW, pages[img.page]);

    std::string xml = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<TextureAtlas>\n";
    xml += "  <info width=\"" + std::to_string(pageW) + "\" height=\"" + std::to_string(pageH) + "\"/>\n";
    xml += "  <pages>\n";
    for (unsigned p = 0; p < pageCount; ++p) {
        const std::string file = name + std::to_string(p) + ".png";
        if (!writePNG(outDir + "/" + file, pageW, pageH, pages[p])) return 1;
        xml += "    <page file=\"" + ToolFiles::escapeXML(pagePrefix + file) + "\"/>\n";
    }
    xml += "  </pages>\n";
    xml += hasBasePath ? "  <Textures textureBasePath=\"" + ToolFiles::escapeXML(basePath) + "\">\n" : "  <Textures>\n";
    for (const Image& img : images) {
        xml += "    <Texture filename=\"" + ToolFiles::escapeXML(img.name) + "\" x=\"" + std::to_string(img.x) + "\" y=\"" +
               std::to_string(img.y) + "\" width=\"" + std::to_string(img.width) + "\" height=\"" +
               std::to_string(img.height) + "\" page=\"" + std::to_string(img.page) + "\"/>\n";
    }
    xml += "  </Textures>\n</TextureAtlas>\n";

    const std::string xmlPath = outDir + "/" + name + ".xml";
    std::ofstream out(xmlPath);
    out << xml;
    out.close();
    if (!out) {
        std::fprintf(stderr, "atlaspack: cannot write %s\n", xmlPath.c_str());
        return 1;
    }
    return 0;
}
