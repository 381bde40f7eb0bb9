/*
 * Checks both ways a soft body description is loaded: XML, and a compiled binary chosen by the
 * exact extension .sbbin. The two differ in how they fail. XML that cannot be read leaves the
 * object's values as they were, while XML with a bad index or too many points throws; a compiled
 * file that is absent or too short throws ArchiveException. Each test writes its input to a
 * temporary folder and then inspects the public fields, and compiled() builds the binary input for
 * the later tests.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <stdexcept>
#include <string>

#include "Orvane/IO/ArchiveException.h"
#include "Orvane/IO/BinaryWriter.h"
#include "support/LogCapture.h"
#include "Plonko/World/GameSoftBodyDescription.h"
#include "support/TempFolder.h"

namespace GameSoftBodyDescriptionTests {

using Plonko::GameSoftBodyDescription;

namespace {

GameSoftBodyDescription fromXml(const TestSupport::TempFolder& folder, const std::string& body)
{
    // The extension selects the XML reader, and the fixed file name is what the error message test
    // searches for.
    return GameSoftBodyDescription(folder.write("body.softbody", body));
}

// An attribute that is not given must leave its field at the initial value, so these numbers are
// what a sparse file relies on.
TEST(GameSoftBodyDescription, EmptyElementGivesTheInitialValues)
{
    TestSupport::TempFolder folder;
    const GameSoftBodyDescription d = fromXml(folder, "<SoftBody/>");
    EXPECT_TRUE(d.mPoints.empty());
    EXPECT_EQ(d.mColor, Orvane::Color::Red);
    EXPECT_EQ(d.mMassPerPoint, 0.0f);
    EXPECT_EQ(d.mEdgeK, 100.0f);
    EXPECT_EQ(d.mEdgeDamping, 1.0f);
    EXPECT_EQ(d.mShapeK, 100.0f);
    EXPECT_EQ(d.mShapeDamping, 10.0f);
    EXPECT_EQ(d.mVelDamping, 0.995f);
    EXPECT_EQ(d.mShapeMatching, 0);
    EXPECT_FALSE(d.mKinematic);
    EXPECT_FALSE(d.mHasPressure);
}

// Local shape matching outranks the plain kind: it gives 2 whenever it is true, otherwise
// shapeMatching gives 1, otherwise the result is 0. "true" and "yes" count in either case, but "1"
// does not.
TEST(GameSoftBodyDescription, AttributesAndShapeMatchingPrecedence)
{
    struct Case {
        const char* attributes;
        int shapeMatching;
    } cases[] = {
        {"shapeMatching='false' localShapeMatching='true'", 2},
        {"shapeMatching='true' localShapeMatching='false'", 1},
        {"shapeMatching='yes' localShapeMatching='YES'", 2},
        {"shapeMatching='1'", 0},
        {"localShapeMatching='True'", 2},
    };
    TestSupport::TempFolder folder;
    for (const Case& c : cases) {
        const GameSoftBodyDescription d = fromXml(folder, std::string("<SoftBody ") + c.attributes + "/>");
        EXPECT_EQ(d.mShapeMatching, c.shapeMatching) << c.attributes;
    }

    const GameSoftBodyDescription d = fromXml(
        folder, "<SoftBody massPerPoint='2.5' edgeK='300' edgeDamping='4' velDamping='0.9' kinematic='true' "
                "shapeK='50' shapeDamping='3' colorR='0' colorG='1' colorB='0.5'>"
                "<Pressure amount='12'/></SoftBody>");
    EXPECT_EQ(d.mMassPerPoint, 2.5f);
    EXPECT_EQ(d.mEdgeK, 300.0f);
    EXPECT_EQ(d.mEdgeDamping, 4.0f);
    EXPECT_EQ(d.mVelDamping, 0.9f);
    EXPECT_TRUE(d.mKinematic);
    EXPECT_EQ(d.mShapeK, 50.0f);
    EXPECT_EQ(d.mShapeDamping, 3.0f);
    // Channels are scaled by 255 and cut, not rounded: 0.5 gives 127.5 and so 127. Alpha is 255,
    // as the XML here names none.
    EXPECT_EQ(d.mColor, Orvane::Color(0, 255, 127, 255));
    EXPECT_TRUE(d.mHasPressure);
    EXPECT_EQ(d.mPressureAmount, 12.0f);
}

TEST(GameSoftBodyDescription, ColourIsReadOnlyWithItsRedChannel)
{
    TestSupport::TempFolder folder;
    // Without colorR the other two channels are ignored and the initial red stays.
    EXPECT_EQ(fromXml(folder, "<SoftBody colorG='1' colorB='1'/>").mColor, Orvane::Color::Red);
    // Green and blue are required once red is there: missing, they read as 0.
    EXPECT_EQ(fromXml(folder, "<SoftBody colorR='0.2'/>").mColor, Orvane::Color(51, 0, 0, 255));
}

// Point indices run on across several Points elements, so the second list here starts at index 2.
// Text and unknown elements between the points take no index.
TEST(GameSoftBodyDescription, ListsConcatenateAndOverridesCountTheWholeList)
{
    TestSupport::TempFolder folder;
    const GameSoftBodyDescription d = fromXml(folder,
        "<SoftBody>"
        "<Points><Point x='0' y='0'/><Point x='1' y='0' mass='3'/></Points>"
        "<Springs><Spring pt1='0' pt2='2' k='40' damp='2'/></Springs>"
        "<Points>text<Other/><Point x='1' y='1'/><Point x='0' y='1' mass='7'/></Points>"
        "<Polygons><Poly pt0='0' pt1='1' pt2='2'/><Poly pt0='0' pt1='2' pt2='3'/></Polygons>"
        "</SoftBody>");
    ASSERT_EQ(d.mPoints.size(), 4u);
    EXPECT_EQ(d.mPoints[3], Orvane::Vector2(0, 1));
    ASSERT_EQ(d.mMassOverrides.size(), 2u);
    EXPECT_EQ(d.mMassOverrides[0].index, 1);
    // The heavy point is the second of its own list but index 3 of the whole body.
    EXPECT_EQ(d.mMassOverrides[1].index, 3);
    EXPECT_EQ(d.mMassOverrides[1].mass, 7.0f);
    ASSERT_EQ(d.mSprings.size(), 1u);
    // The spring stands before the list that holds point 2, so its indices can only be checked
    // once all points are read.
    EXPECT_EQ(d.mSprings[0].pt2, 2);
    EXPECT_EQ(d.mSprings[0].k, 40.0f);
    EXPECT_EQ(d.mSprings[0].damping, 2.0f);
    // Polygons are flattened, three indices to a triangle.
    EXPECT_EQ(d.mPolygonIndices, (std::vector<std::int16_t>{0, 1, 2, 0, 2, 3}));
}

// Valid indices run from 0 to the point count less one, so 3 is already out of range for three
// points. The message counts springs and polygons from 0 too.
TEST(GameSoftBodyDescription, BadIndicesAreRefusedNamingFileAndElement)
{
    const std::string square = "<Points><Point x='0' y='0'/><Point x='1' y='0'/><Point x='1' y='1'/></Points>";
    struct Case {
        std::string children;
        const char* message;
    } cases[] = {
        {square + "<Springs><Spring pt1='0' pt2='3' k='1' damp='1'/></Springs>", "Spring 0 names point 3 of 3 points"},
        {square + "<Springs><Spring pt1='-1' pt2='0' k='1' damp='1'/></Springs>", "Spring 0 names point -1"},
        {square + "<Polygons><Poly pt0='0' pt1='1' pt2='2'/><Poly pt0='0' pt1='9' pt2='2'/></Polygons>",
         "Poly 1 names point 9"},
        {"<Springs><Spring pt1='0' pt2='0' k='1' damp='1'/></Springs>", "of 0 points"},
    };
    TestSupport::TempFolder folder;
    for (const Case& c : cases) {
        try {
            fromXml(folder, "<SoftBody>" + c.children + "</SoftBody>");
            ADD_FAILURE() << "accepted: " << c.children;
        } catch (const std::runtime_error& e) {
            // The message has to name the file as well as the element, so that a broken asset can
            // be found among many.
            EXPECT_NE(std::string(e.what()).find("body.softbody"), std::string::npos) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
        }
    }
}

TEST(GameSoftBodyDescription, MoreThan255PointsAreRefused)
{
    std::string points;
    for (int i = 0; i < 256; ++i) points += "<Point x='" + std::to_string(i) + "' y='0'/>";
    TestSupport::TempFolder folder;
    EXPECT_THROW(fromXml(folder, "<SoftBody><Points>" + points + "</Points></SoftBody>"), std::runtime_error);
    // Cutting the text at the last "<Point" drops exactly one point, which tests the limit from
    // both sides: 256 throws, 255 loads.
    points.resize(points.rfind("<Point"));
    EXPECT_EQ(fromXml(folder, "<SoftBody><Points>" + points + "</Points></SoftBody>").mPoints.size(), 255u);
}

// Three failures that must not throw: a different root element, malformed XML and a file that does
// not exist. The edge stiffness set beforehand shows that load does not reset the object first.
TEST(GameSoftBodyDescription, UnreadableXmlKeepsTheValuesItHad)
{
    TestSupport::TempFolder folder;
    GameSoftBodyDescription d;
    d.mEdgeK = 7.0f;
    d.load(folder.write("wrong.softbody", "<Scene/>"));
    d.load(folder.write("broken.softbody", "<SoftBody"));
    d.load(folder.file("missing.softbody"));
    EXPECT_EQ(d.mEdgeK, 7.0f);
}

// A compiled file in the layout the game reads, with all optional fields given.
std::string compiled(bool withVelDamping, bool truncateCounts = false, std::int32_t overrideIndex = 2)
{
    // The format carries no field names, so the order and width of these writes are the layout
    // itself. A change to either has to match what the reader expects.
    std::ostringstream out(std::ios::binary);
    Orvane::BinaryWriter w(out);
    w.Write(1.5f);              // mass per point
    w.Write(200.0f);            // edge k
    w.Write(3.0f);              // edge damping
    w.Write(true);              // kinematic
    w.Write(std::int32_t(2));   // shape matching
    w.Write(60.0f);
    w.Write(6.0f);
    w.Write(true);              // pressure
    w.Write(25.0f);
    // The flag says whether a velocity damping follows; without it the float is left out
    // altogether.
    w.Write(withVelDamping);
    if (withVelDamping) w.Write(0.98f);
    // Three colour bytes without alpha.
    w.Write(static_cast<unsigned char>(10));
    w.Write(static_cast<unsigned char>(20));
    w.Write(static_cast<unsigned char>(30));
    // Each list starts with a 32-bit count: here 3 points of two floats, then one mass override as
    // an index and a mass.
    w.Write(std::int32_t(3));
    for (float v : {0.0f, 0.0f, 2.0f, 0.0f, 1.0f, 2.0f}) w.Write(v);
    w.Write(std::int32_t(1));
    w.Write(overrideIndex);
    w.Write(9.0f);
    // This is the spring count. 1000 springs would need far more bytes than the file has left,
    // which the reader must notice.
    w.Write(std::int32_t(truncateCounts ? 1000 : -4)); // a negative count reads nothing
    w.Write(std::int32_t(3));
    // Polygon indices are 16 bits wide, unlike the 32-bit override index.
    for (std::int16_t i : {0, 1, 2}) w.Write(i);
    return out.str();
}

TEST(GameSoftBodyDescription, CompiledFileIsReadField)
{
    TestSupport::TempFolder folder;
    const GameSoftBodyDescription d(folder.write("b.sbbin", compiled(true)));
    EXPECT_EQ(d.mMassPerPoint, 1.5f);
    EXPECT_EQ(d.mEdgeK, 200.0f);
    EXPECT_TRUE(d.mKinematic);
    EXPECT_EQ(d.mShapeMatching, 2);
    EXPECT_TRUE(d.mHasPressure);
    EXPECT_EQ(d.mPressureAmount, 25.0f);
    EXPECT_EQ(d.mVelDamping, 0.98f);
    // The file stores no alpha, so the reader sets 255.
    EXPECT_EQ(d.mColor, Orvane::Color(10, 20, 30, 255));
    ASSERT_EQ(d.mPoints.size(), 3u);
    EXPECT_EQ(d.mPoints[2], Orvane::Vector2(1, 2));
    ASSERT_EQ(d.mMassOverrides.size(), 1u);
    EXPECT_EQ(d.mMassOverrides[0].mass, 9.0f);
    EXPECT_TRUE(d.mSprings.empty());
    EXPECT_EQ(d.mPolygonIndices.size(), 3u);

    // With the flag off the initial damping of 0.995 remains.
    EXPECT_EQ(GameSoftBodyDescription(folder.write("n.sbbin", compiled(false))).mVelDamping, 0.995f);
    // The extension test is exact: capitals mean XML, which this is not.
    EXPECT_TRUE(GameSoftBodyDescription(folder.write("c.SBBIN", compiled(true))).mPoints.empty());
}

TEST(GameSoftBodyDescription, AMassForAPointPastTheCountIsDroppedWithALogLine)
{
    TestSupport::TempFolder folder;
    // With three points, 3 is the first index past the end; 40 is far past it and -1 lies before
    // the start.
    for (std::int32_t index : {3, 40, -1}) {
        SCOPED_TRACE(index);
        TestSupport::LogCapture log;
        const GameSoftBodyDescription d(folder.write("b.sbbin", compiled(true, false, index)));
        // The rest of the body is read as written.
        EXPECT_EQ(d.mPoints.size(), 3u);
        // The polygons come after the override in the file, so reading them correctly shows that
        // the dropped entry's mass was still consumed.
        EXPECT_EQ(d.mPolygonIndices.size(), 3u);
        EXPECT_TRUE(d.mMassOverrides.empty());
        EXPECT_TRUE(log.has("b.sbbin: mass override names point " + std::to_string(index))) << log.text();
    }
}

TEST(GameSoftBodyDescription, CompiledFileCutAnywhereIsRefused)
{
    TestSupport::TempFolder folder;
    const std::string bytes = compiled(true);
    // Each prefix, from the empty file to one byte short, must throw: a cut may fall inside a
    // field, between two fields or within a list.
    for (std::size_t size = 0; size < bytes.size(); ++size) {
        EXPECT_THROW(GameSoftBodyDescription(folder.write("cut.sbbin", bytes.substr(0, size))),
                     Orvane::ArchiveException) << size;
    }
    EXPECT_THROW(GameSoftBodyDescription(folder.write("big.sbbin", compiled(true, true))), Orvane::ArchiveException);
    // An absent compiled file throws, whereas an absent XML file is passed over.
    EXPECT_THROW(GameSoftBodyDescription(folder.file("absent.sbbin")), Orvane::ArchiveException);
}

} // namespace

} // namespace GameSoftBodyDescriptionTests
