#pragma once

#include <cstdint>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace Platform {

// The printable flipbook: pages of 576 x 720 points, two columns of ten
// pictures each, numbered, with dashed cutting lines. Calls out of order (a
// picture or an end without a document) are refused.
class PdfDocument {
public:
    static constexpr double kPageWidth = 576.0;
    static constexpr double kPageHeight = 720.0;
    static constexpr int kImagesPerPage = 20;

    PdfDocument() = default;
    ~PdfDocument();
    PdfDocument(const PdfDocument&) = delete;
    PdfDocument& operator=(const PdfDocument&) = delete;

    // Opens the document and its first page; false when it cannot be made.
    bool begin(const std::string& path, const std::string& title, const std::string& creator);
    // Draws an RGBA picture (rows top to bottom, alpha unused) in the next
    // cell; aspect is the screen's width / height. False without a document.
    bool addImage(const std::vector<std::uint8_t>& rgba, int width, int height, double aspect);
    // Finishes the page and the document; false without one or when the file could not be written.
    bool end();

    bool isOpen() const { return mContext != nullptr; }
    int getCurrentImage() const { return mCurrentImage; }
    int getCurrentPage() const { return mCurrentPage; }

    // Frees the font caches the numbers' text filled; only when no document
    // is open and the program is about to end.
    static void releaseStaticData();

    // A document name made safe as a file name: ".", "/", "\\" and ":" become "-".
    static std::string safeName(const std::string& name);
    // folder/name.pdf, or folder/name(n).pdf with the first free n up to
    // kMaxCopies (a name taken by anything, a link that leads nowhere too);
    // "" when all are taken.
    static std::string freePath(const std::string& folder, const std::string& name);
    static constexpr int kMaxCopies = 99;
    // The most freePath adds to a folder for a name of that many bytes.
    static std::size_t longestPathPast(std::size_t nameBytes);

private:
    void _dashedLine(double x0, double y0, double x1, double y1);

    cairo_surface_t* mSurface = nullptr;
    cairo_t* mContext = nullptr;
    int mCurrentImage = 0;
    int mCurrentPage = 0;
};

} // namespace Platform
