/*
 * Reads a soft body's description from an XML file, a binary file or an element embedded in a
 * scene, and validates it before use. Whatever the source, loading runs in the same order: parse,
 * drop mass overrides that name no point, then check the springs and triangles. Stray overrides
 * are only logged, while a bad spring or triangle index throws. Loading from a file works on a
 * copy that replaces the description at the end, so an exception leaves the old values in place.
 */
#include "Plonko/World/GameSoftBodyDescription.h"

#include <cstring>
#include <memory>
#include <sstream>
#include <stdexcept>

#include <libxml/parser.h>
#include <libxml/tree.h>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryReader.h"
#include "Orvane/IO/FileHelper.h"
#include "Orvane/IO/Log.h"
#include "Orvane/IO/XML.h"
#include "Orvane/IO/XMLDocument.h"
#include "Orvane/Text/StringHelper.h"

namespace Plonko {

using Orvane::XML;
using Orvane::XMLDocument;

namespace {

// "file: SoftBody 'name' (line 12)" for an element embedded in a scene.
std::string describeElement(_xmlNode* node, const std::string& source)
{
    // An element without a source name is reported as part of the scene, so the message still has
    // a place to point to.
    std::string where = source.empty() ? std::string("<scene>") : source;
    where += ": SoftBody";
    const std::string name = XML::parseString(node, "name");
    if (!name.empty()) where += " '" + name + "'";
    where += " (line " + std::to_string(xmlGetLineNo(node)) + ")";
    return where;
}

} // namespace

GameSoftBodyDescription::GameSoftBodyDescription(_xmlNode* node, const std::string& source)
{
    // Parses straight into this object without the copy that load makes: if the check throws, the
    // constructor fails and no half-built description remains.
    _loadFromXMLNode(node);
    _dropStrayMassOverrides(describeElement(node, source));
    _checkIndices(describeElement(node, source));
}

GameSoftBodyDescription::GameSoftBodyDescription(std::string file)
{
    load(file);
}

void GameSoftBodyDescription::load(std::string file)
{
    // Read into a copy so that a refused file leaves this description as it was.
    GameSoftBodyDescription loaded(*this);
    // Only this extension selects the binary reader; any other file is taken as XML.
    if (Orvane::StringHelper::getExtension(file) == ".sbbin") {
        loaded._loadFromBinary(file);
    } else {
        loaded._loadFromXML(file);
    }
    // Runs before the index check, which does not look at mass overrides at all.
    loaded._dropStrayMassOverrides(file);
    loaded._checkIndices(file);
    *this = std::move(loaded);
}

void GameSoftBodyDescription::_loadFromXML(const std::string& file)
{
    const XMLDocument doc(file);
    xmlNode* root = doc.root();
    // A missing or foreign root is logged and not thrown. Nothing is read then, and load carries
    // on with the values the description already had.
    if (root == nullptr) {
        Orvane::Log::errorf("no root element in XML file:%s", file.c_str());
    } else if (!XMLDocument::isElement(root, "SoftBody")) {
        Orvane::Log::errorf("Xml file is not a valid SoftBody file: %s", file.c_str());
    } else {
        _loadFromXMLNode(root);
    }
}

void GameSoftBodyDescription::_loadFromXMLNode(_xmlNode* node)
{
    // An attribute that is absent leaves its field as it was, so the defaults hold for whatever
    // the element does not mention.
    if (XML::attrExists(node, "massPerPoint")) mMassPerPoint = XML::parseFloat(node, "massPerPoint");
    if (XML::attrExists(node, "edgeK")) mEdgeK = XML::parseFloat(node, "edgeK");
    if (XML::attrExists(node, "edgeDamping")) mEdgeDamping = XML::parseFloat(node, "edgeDamping");
    if (XML::attrExists(node, "velDamping")) mVelDamping = XML::parseFloat(node, "velDamping");
    if (XML::attrExists(node, "colorR")) mColor = XML::parseColor(node, "colorR", "colorG", "colorB");
    if (XML::attrExists(node, "kinematic")) mKinematic = XML::parseBool(node, "kinematic");
    if (XML::attrExists(node, "shapeMatching") && XML::parseBool(node, "shapeMatching")) mShapeMatching = 1;
    // Tested second, so local shape matching wins when both are set.
    if (XML::attrExists(node, "localShapeMatching") && XML::parseBool(node, "localShapeMatching")) {
        mShapeMatching = 2;
    }
    if (XML::attrExists(node, "shapeK")) mShapeK = XML::parseFloat(node, "shapeK");
    if (XML::attrExists(node, "shapeDamping")) mShapeDamping = XML::parseFloat(node, "shapeDamping");

    for (xmlNode* child = node->children; child != nullptr; child = child->next) {
        if (XMLDocument::isElement(child, "Pressure")) {
            // The element itself switches pressure on, whatever its amount, and so decides which
            // body class is built.
            mHasPressure = true;
            mPressureAmount = XML::parseFloat(child, "amount");
        } else if (XMLDocument::isElement(child, "Points")) {
            for (xmlNode* p = child->children; p != nullptr; p = p->next) {
                if (!XMLDocument::isElement(p, "Point")) continue;
                mPoints.push_back(XML::parseVector2(p, "x", "y"));
                if (XML::attrExists(p, "mass")) {
                    MassID override;
                    // The point has just been appended, so its index is the size less one: a mass
                    // on the third Point gives index 2.
                    override.index = static_cast<std::int32_t>(mPoints.size() - 1);
                    override.mass = XML::parseFloat(p, "mass");
                    mMassOverrides.push_back(override);
                }
            }
        } else if (XMLDocument::isElement(child, "Springs")) {
            for (xmlNode* s = child->children; s != nullptr; s = s->next) {
                if (!XMLDocument::isElement(s, "Spring")) continue;
                SpringDesc spring;
                // End points are taken as written and checked only after the whole element is
                // parsed, so Springs may come before Points.
                spring.pt1 = XML::parseInt(s, "pt1");
                spring.pt2 = XML::parseInt(s, "pt2");
                spring.k = XML::parseFloat(s, "k");
                spring.damping = XML::parseFloat(s, "damp");
                mSprings.push_back(spring);
            }
        } else if (XMLDocument::isElement(child, "Polygons")) {
            for (xmlNode* poly = child->children; poly != nullptr; poly = poly->next) {
                if (!XMLDocument::isElement(poly, "Poly")) continue;
                // Each Poly adds exactly three indices in a fixed order, which keeps the list in
                // whole triangles.
                for (const char* name : {"pt0", "pt1", "pt2"}) {
                    mPolygonIndices.push_back(static_cast<std::int16_t>(XML::parseInt(poly, name)));
                }
            }
        }
    }
}

void GameSoftBodyDescription::_loadFromBinary(const std::string& file)
{
    // The whole file is held in memory, so the bytes left are known when the counts further down
    // are checked.
    std::string bytes;
    if (!Orvane::FileHelper::readWholeFile(file, bytes)) {
        throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR, "cannot open " + file);
    }
    std::istringstream stream(bytes);
    Orvane::BinaryReader reader(stream);
    // The format has no field names or tags: the order and type of these reads are the format, and
    // a changed read shifts everything after it.
    reader.Read(mMassPerPoint);
    reader.Read(mEdgeK);
    reader.Read(mEdgeDamping);
    reader.Read(mKinematic);
    reader.Read(mShapeMatching);
    reader.Read(mShapeK);
    reader.Read(mShapeDamping);
    reader.Read(mHasPressure);
    // The amount is present in the file only when the flag before it is set; reading it regardless
    // would take bytes from the next field.
    if (mHasPressure) reader.Read(mPressureAmount);
    bool hasVelDamping = false;
    reader.Read(hasVelDamping);
    // Set here so that a file without the value gets this default and not what the description
    // held before.
    mVelDamping = 0.995f;
    if (hasVelDamping) reader.Read(mVelDamping);
    unsigned char rgb[3] = {0, 0, 0};
    for (unsigned char& c : rgb) reader.Read(c);
    // The file stores three colour bytes and no alpha, so the colour is always opaque.
    mColor = Orvane::Color(rgb[0], rgb[1], rgb[2], 255);

    // Zero or negative counts read nothing; ReadCount bounds the rest by the bytes left.
    auto readCount = [&reader](std::size_t bytesPerEntry) {
        std::int32_t count = 0;
        reader.Read(count);
        if (count <= 0) return 0;
        // The product is taken in 64 bits so that a huge count cannot wrap and pass. A count of
        // 1000 at 8 bytes each needs 8000, so with 100 bytes left it throws before any entry is
        // read.
        if (static_cast<std::uint64_t>(count) * bytesPerEntry > reader.getBytesLeft()) {
            throw Orvane::ArchiveException(Orvane::ArchiveException::INPUT_STREAM_ERROR,
                                           "count " + std::to_string(count) + " exceeds the bytes left");
        }
        return static_cast<int>(count);
    };
    // The size passed in must match what the loop reads per entry: 8 for a point's two
    // coordinates, 8 for an index and a mass, 16 for a spring's four fields and 2 for a polygon
    // index. Change both together.
    const int points = readCount(8);
    for (int i = 0; i < points; ++i) {
        Orvane::Vector2 p;
        reader.Read(p.X);
        reader.Read(p.Y);
        mPoints.push_back(p);
    }
    const int overrides = readCount(8);
    for (int i = 0; i < overrides; ++i) {
        MassID m;
        reader.Read(m.index);
        reader.Read(m.mass);
        mMassOverrides.push_back(m);
    }
    const int springs = readCount(16);
    for (int i = 0; i < springs; ++i) {
        SpringDesc s;
        reader.Read(s.pt1);
        reader.Read(s.pt2);
        reader.Read(s.k);
        reader.Read(s.damping);
        mSprings.push_back(s);
    }
    // This is a count of single indices, not triangles; whether it divides by three is checked
    // after loading.
    const int indices = readCount(2);
    for (int i = 0; i < indices; ++i) {
        std::int16_t index = 0;
        reader.Read(index);
        mPolygonIndices.push_back(index);
    }
}

void GameSoftBodyDescription::_dropStrayMassOverrides(const std::string& where)
{
    // The body ignores a mass for a point it does not have, so such an entry
    // costs the rest of the description nothing.
    const auto points = static_cast<std::int64_t>(mPoints.size());
    // The position advances only past entries that are kept, because erasing moves the next one
    // into the same slot. With 3 points and overrides for 0, 5 and 1, the 5 is erased at slot 1
    // and the 1 is tested there next.
    for (std::size_t i = 0; i < mMassOverrides.size();) {
        const std::int32_t index = mMassOverrides[i].index;
        if (index >= 0 && index < points) {
            ++i;
            continue;
        }
        Orvane::Log::warning(where + ": mass override names point " + std::to_string(index) + " of " +
                             std::to_string(points) + " points; ignored");
        mMassOverrides.erase(mMassOverrides.begin() + static_cast<std::ptrdiff_t>(i));
    }
}

void GameSoftBodyDescription::_checkIndices(const std::string& where) const
{
    const std::size_t count = mPoints.size();
    auto fail = [&where](const std::string& what) { throw std::runtime_error(where + ": " + what); };
    // The negative test comes first, as the cast would turn -1 into a huge number. Taking 64 bits
    // lets the same test serve spring ends and the shorter polygon indices. Without points every
    // index is bad.
    auto bad = [count](std::int64_t index) { return index < 0 || static_cast<std::size_t>(index) >= count; };
    const std::string ofPoints = " of " + std::to_string(count) + " points";

    if (count > MaxPoints) {
        fail(std::to_string(count) + " points; a body has at most " + std::to_string(MaxPoints));
    }
    for (std::size_t i = 0; i < mSprings.size(); ++i) {
        for (std::int32_t end : {mSprings[i].pt1, mSprings[i].pt2}) {
            // The message gives the spring's place in the list, counted from 0, so that the entry
            // can be found in the source.
            if (bad(end)) fail("Spring " + std::to_string(i) + " names point " + std::to_string(end) + ofPoints);
        }
    }
    // Indices are used three at a time, so 7 of them would leave one without a triangle. XML input
    // cannot fail here on its own, but a binary count can.
    if (mPolygonIndices.size() % 3 != 0) {
        fail(std::to_string(mPolygonIndices.size()) + " polygon indices are not whole triangles");
    }
    for (std::size_t i = 0; i < mPolygonIndices.size(); ++i) {
        if (bad(mPolygonIndices[i])) {
            // Dividing by three turns the index position into the triangle's number: position 7
            // belongs to Poly 2, counted from 0.
            fail("Poly " + std::to_string(i / 3) + " names point " + std::to_string(mPolygonIndices[i]) + ofPoints);
        }
    }
}

} // namespace Plonko
