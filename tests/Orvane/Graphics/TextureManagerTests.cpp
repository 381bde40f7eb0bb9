/*
 * Drives the process-wide texture cache against a live GL context: images and atlas files are
 * written to a temporary folder, loaded through the manager, and judged by object identity,
 * texture coordinates, GL names, log lines and pixels read back. The fixture collects the cache
 * keys a test uses, so that they can be cleared while the context still exists. Whether a test
 * keeps the shared_ptr it was given matters, because a memory warning treats held and unheld
 * textures differently. The last test needs no cache and opens its own context to check the
 * queries about GL limits and extensions.
 */
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include <GLES/gl.h>
#include <gtest/gtest.h>

#include "support/LogCapture.h"
#include "GLFixture.h"
#include "Orvane/Graphics/GLConfiguration.h"
#include "Orvane/Graphics/QuadHelper.h"
#include "Orvane/Graphics/Subtexture.h"
#include "Orvane/Graphics/Texture2D.h"
#include "Orvane/Graphics/TextureExceptions.h"
#include "Orvane/Graphics/TextureManager.h"
#include "TestFiles.h"

namespace TextureManagerTests {

using namespace Orvane;

// The cache is process-wide: every test removes what it cached before its
// GL context goes.
class TextureManagerTest : public GLFixture {
protected:
    // The 64 x 64 target leaves room for the quads drawn below, whose pixels are read back at
    // coordinates up to 26.
    TextureManagerTest() : GLFixture(64, 64) {}

    // The cached names go first, while the GL context is still there to delete their textures, and
    // the base class follows last. The list also holds names that were expected to fail, so
    // clearing a name that was not cached has to be harmless.
    void TearDown() override
    {
        for (const std::string& name : mCached) manager()->clearTexture(name);
        // The manager outlives the test: a flag left set here would turn the memory warnings of
        // later tests into no-ops.
        manager()->ignoreMemoryWarning = false;
        // The poster set by the thread test refers to a queue local to that test, which is gone by
        // now, so it must not stay installed.
        manager()->setMainThreadPoster(nullptr);
        GLFixture::TearDown();
    }

    static TextureManager* manager() { return TextureManager::getManager(); }

    // A path in the test's folder, remembered for clearing.
    std::string file(const std::string& name)
    {
        // The full path is the cache key as well as the text put into an atlas's page element.
        // That is why a page loaded through an atlas can be fetched again, or cleared, by this
        // same string.
        const std::string path = mDir.path(name);
        mCached.push_back(path);
        return path;
    }
    // A cache name that is not a path, remembered for clearing.
    std::string name(const std::string& n)
    {
        // Called before the atlas is loaded, so the name is cleared even when an assertion ends
        // the test early.
        mCached.push_back(n);
        return n;
    }

    // Not remembered for clearing, since an atlas file's own path is not a texture name. A failed
    // ASSERT returns from this helper alone: the calling test records the failure and runs on.
    void atlas(const std::string& fileName, const std::string& body)
    {
        ASSERT_TRUE(TestFiles::writeText(mDir.path(fileName), body));
    }

    // GoogleTest builds a new fixture object for each test, so paths differ between tests and
    // cannot meet in the shared cache. Plain region names such as "a" or "r" can, which is why
    // they have to be cleared too. The folder is removed when the fixture is destroyed, after
    // TearDown.
    TestFiles::TempDir mDir;
    std::vector<std::string> mCached;
};

TEST_F(TextureManagerTest, SameNameSameTextureFileReadOnce)
{
    const std::string path = file("a.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 2, 2, 1, 2, 3));
    const std::shared_ptr<Texture> first = manager()->getTexture(path, false);
    // The file now holds no image, so a second read would fail; getting the same object back shows
    // that the cache answered.
    ASSERT_TRUE(TestFiles::writeText(path, "gone"));
    EXPECT_EQ(manager()->getTexture(path, false), first);
}

TEST_F(TextureManagerTest, MissingFileIsTriedAgain)
{
    const std::string path = file("late.png");
    // The failed load must leave nothing behind under this name, or the request after the file
    // appears would find that entry instead of reading the file.
    EXPECT_THROW(manager()->getTexture(path, false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 2, 2, 1, 2, 3));
    EXPECT_NE(manager()->getTexture(path, false)->getGLName(), Texture::kNoGLName);
}

TEST_F(TextureManagerTest, AtlasRegionCoordinates)
{
    const std::string page = file("page.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(page, 4, 4, 9, 9, 9));
    name("a");
    name("UI/b");
    name("UI/c");
    // The regions are written so that order matters: "a" stands before both the info and the pages
    // it depends on, and "c" stands in a Textures element without a base path of its own.
    atlas("atlas.xml", "<TextureAtlas>"
                       "<Textures><Texture filename='a' x='10' y='20' width='100' height='50' page='0'/></Textures>"
                       "<info width='1024' height='512'/>"
                       "<pages><page file='" + page + "'/></pages>"
                       "<Textures textureBasePath='UI/'><Texture filename='b' x='0' y='0' width='8' height='8' page='0'/></Textures>"
                       "<Textures><Texture filename='c' x='512' y='256' width='512' height='256' page='0'/></Textures>"
                       "</TextureAtlas>");
    manager()->loadTextureAtlas(mDir.path("atlas.xml"));

    // Pages are read before regions wherever they stand.
    const std::shared_ptr<Texture> a = manager()->getTexture("a", false);
    EXPECT_EQ(a->getWidth(), 100u);
    EXPECT_EQ(a->getHeight(), 50u);
    // Pixels are divided by the size in the info element, not by that of the 4 x 4 page: 10 / 1024
    // and 20 / 512 here, then (10 + 100) / 1024 and (20 + 50) / 512 for the far corner.
    EXPECT_EQ(a->getMinUV(), Vector2(0.009765625f, 0.0390625f));
    EXPECT_EQ(a->getMaxUV(), Vector2(0.107421875f, 0.13671875f));
    EXPECT_EQ(a->getContentSize(), Vector2(100, 50));
    // A region has no GL texture of its own: it reports the name of its page.
    EXPECT_EQ(a->getGLName(), manager()->getTexture(page, false)->getGLName());
    // The base path stays in force for later Textures elements.
    EXPECT_EQ(manager()->getTexture("UI/b", false)->getMaxUV(), Vector2(8.0f / 1024, 8.0f / 512));
    // 512 / 1024 and 256 / 512 give one half on both axes.
    EXPECT_EQ(manager()->getTexture("UI/c", false)->getMinUV(), Vector2(0.5f, 0.5f));
    // The base path is part of the cached name, so the bare "c" is unknown and ends as a file that
    // cannot be found.
    EXPECT_THROW(manager()->getTexture("c", false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
}

TEST_F(TextureManagerTest, AtlasEdgeCases)
{
    const std::string page0 = file("p0.png");
    const std::string page1 = file("p1.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(page0, 4, 4, 255, 0, 0));
    ASSERT_TRUE(TestFiles::writeSolidPNG(page1, 4, 4, 0, 255, 0));
    // "neg" and "far" should not get into the cache, but are remembered as well, so that a failing
    // test does not leave them to the next one.
    for (const char* n : {"tc", "dup", "neg", "far", "bare", "half"}) name(n);

    // Without info the coordinates are texture coordinates already.
    atlas("first.xml", "<TextureAtlas><pages><page file='" + page0 + "'/></pages><pages><page file='" + page1 +
                           "'/></pages><Textures>"
                           "<Texture filename='tc' x='0.5' y='0' width='0.25' height='1' page='1'/>"
                           "<Texture filename='dup' x='0' y='0' width='1' height='1' page='0'/>"
                           "<Texture filename='neg' x='0' y='0' width='1' height='1' page='-1'/>"
                           "<Texture filename='far' x='0' y='0' width='1' height='1' page='2'/>"
                           "<Texture filename='bare'/>"
                           "</Textures></TextureAtlas>");
    // A second atlas declaring a name again changes nothing; an info without
    // height divides by 1 on that axis.
    atlas("second.xml", "<TextureAtlas><info width='4'/><pages><page file='" + page1 + "'/></pages><Textures>"
                            "<Texture filename='dup' x='1' y='1' width='2' height='2' page='0'/>"
                            "<Texture filename='half' x='2' y='0.5' width='2' height='0.5' page='0'/>"
                            "</Textures></TextureAtlas>");
    // One capture spans both loads; the lines about the refused regions are looked for in it
    // further down.
    TestSupport::captureLog();
    manager()->loadTextureAtlas(mDir.path("first.xml"));
    manager()->loadTextureAtlas(mDir.path("second.xml"));
    const std::string out = TestSupport::capturedLog();

    const std::shared_ptr<Texture> tc = manager()->getTexture("tc", false);
    EXPECT_EQ(tc->getMinUV().X, 0.5f);
    // The far edge is x plus width, 0.5 + 0.25, with no division.
    EXPECT_EQ(tc->getMaxUV().X, 0.75f);
    EXPECT_EQ(tc->getWidth(), 0u);
    // Page numbers run on across pages elements: page 1 is the one page of the second element.
    EXPECT_EQ(tc->getGLName(), manager()->getTexture(page1, false)->getGLName());

    const std::shared_ptr<Texture> dup = manager()->getTexture("dup", false);
    // Had the second atlas replaced the region, this would be (1 + 2) / 4 and (1 + 2) / 1, on the
    // other page: page numbers start again at 0 in each atlas, so its page 0 is p1.png.
    EXPECT_EQ(dup->getMaxUV(), Vector2(1, 1));
    EXPECT_EQ(dup->getGLName(), manager()->getTexture(page0, false)->getGLName());

    // Regions on pages that were not loaded are refused.
    EXPECT_NE(out.find("neg"), std::string::npos);
    EXPECT_NE(out.find("far"), std::string::npos);
    EXPECT_THROW(manager()->getTexture("neg", false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    EXPECT_THROW(manager()->getTexture("far", false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);

    // Missing attributes read as 0.
    const std::shared_ptr<Texture> bare = manager()->getTexture("bare", false);
    EXPECT_EQ(bare->getMaxUV(), Vector2(0, 0));
    EXPECT_EQ(bare->getGLName(), manager()->getTexture(page0, false)->getGLName());
    // x is divided by the given width, 2 / 4 + 2 / 4 = 1, and y by 1, 0.5 + 0.5 = 1.
    EXPECT_EQ(manager()->getTexture("half", false)->getMaxUV(), Vector2(1, 1));
}

TEST_F(TextureManagerTest, BrokenAtlasesCacheNothing)
{
    for (const char* n : {"r1", "r2", "r3"}) name(n);
    const std::string page = file("ok.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(page, 4, 4, 255, 0, 0));
    // Well-formed XML with the wrong root element, which gets a different message from the file
    // below, whose elements are not closed.
    atlas("root.xml", "<Atlas><Textures><Texture filename='r1' page='0'/></Textures></Atlas>");
    atlas("broken.xml", "<TextureAtlas><Textures>");
    atlas("nopage.xml", "<TextureAtlas><pages><page file='" + page + "'/><page file='" + file("missing.png") +
                            "'/></pages><Textures><Texture filename='r3' page='0'/></Textures></TextureAtlas>");

    TestSupport::captureLog();
    // These three loads report their trouble in the log and return; a page that cannot be loaded
    // throws instead, as checked at the end.
    manager()->loadTextureAtlas(mDir.path("root.xml"));
    manager()->loadTextureAtlas(mDir.path("broken.xml"));
    manager()->loadTextureAtlas(mDir.path("absent.xml"));
    const std::string out = TestSupport::capturedLog();
    EXPECT_NE(out.find("ERROR XML file is not a Texture Atlas: " + mDir.path("root.xml")), std::string::npos);
    EXPECT_NE(out.find("ERROR cannot load XML file: " + mDir.path("broken.xml") + "\n"), std::string::npos);
    EXPECT_NE(out.find("ERROR cannot load XML file: " + mDir.path("absent.xml") + "\n"), std::string::npos);
    EXPECT_THROW(manager()->getTexture("r1", false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);

    // A page that cannot load stops the atlas before any region; earlier pages stay.
    EXPECT_THROW(manager()->loadTextureAtlas(mDir.path("nopage.xml")), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    // The region names page 0, which did load, so its absence shows that no region is recorded
    // until the whole list of pages has succeeded.
    EXPECT_THROW(manager()->getTexture("r3", false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
}

TEST_F(TextureManagerTest, RegionsDrawTheirPartOfThePage)
{
    // An 8 x 8 page in four quadrants.
    std::vector<std::uint8_t> px;
    // In order of quadrant number: top left, top right, bottom left, bottom right.
    const std::uint8_t colours[4][3] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 0}};
    for (int y = 0; y < 8; ++y) {
        for (int x = 0; x < 8; ++x) {
            // Integer division picks the quadrant: x = 5, y = 2 gives 0 * 2 + 1 = 1, green.
            const std::uint8_t* c = colours[(y / 4) * 2 + x / 4];
            px.insert(px.end(), {c[0], c[1], c[2], 255});
        }
    }
    const std::string page = file("quads.png");
    ASSERT_TRUE(TestFiles::writePNG(page, 8, 8, px));
    std::string regions;
    // Region q starts at ((q % 2) * 4, (q / 2) * 4), the numbering used for the colours: q = 2
    // starts at (0, 4), blue.
    for (int q = 0; q < 4; ++q) {
        regions += "<Texture filename='q" + std::to_string(q) + "' x='" + std::to_string((q % 2) * 4) + "' y='" +
                   std::to_string((q / 2) * 4) + "' width='4' height='4' page='0'/>";
        name("q" + std::to_string(q));
    }
    atlas("q.xml", "<TextureAtlas><info width='8' height='8'/><pages><page file='" + page +
                       "'/></pages><Textures>" + regions + "</Textures></TextureAtlas>");
    manager()->loadTextureAtlas(mDir.path("q.xml"));
    for (int q = 0; q < 4; ++q) {
        const std::shared_ptr<Texture> t = manager()->getTexture("q" + std::to_string(q), false);
        // Without the clear, pixels left by the previous quadrant could be mistaken for this
        // one's.
        gl().clear(Color(0, 0, 0, 0));
        GraphicsGL::bindTexture(t->getGLName());
        // Nearest filtering keeps the neighbouring quadrants from blending in at the region's
        // edges, so the colours can be compared exactly. The filters belong to the bound texture,
        // hence the bind before.
        GraphicsGL::setMipMapFilters(GL_NEAREST, GL_NEAREST, true);
        QuadHelper::drawQuad(t->getGLName(), Vector2(20, 20), 0.0f, Vector2(16, 16), t->getUVRect(),
                             GL_CLAMP_TO_EDGE, GL_CLAMP_TO_EDGE, Color(255, 255, 255, 255));
        // The 16 x 16 quad around (20, 20) covers 12 to 28 on both axes. Samples near two opposite
        // corners and in the middle would show a neighbour's colour if the texture coordinates
        // were shifted, or a missing part if the quad were too small.
        for (int p : {13, 20, 26}) {
            EXPECT_EQ(gl().readPixel(p, p), Color(colours[q][0], colours[q][1], colours[q][2], 255)) << q;
        }
    }
}

TEST_F(TextureManagerTest, MemoryWarningKeepsWhatIsHeld)
{
    const std::string page = file("page.png");
    const std::string heldImage = file("held.png");
    const std::string freeImage = file("free.png");
    for (const std::string& p : {page, heldImage, freeImage}) ASSERT_TRUE(TestFiles::writeSolidPNG(p, 4, 4, 5, 5, 5));
    name("kept");
    name("dropped");
    atlas("a.xml", "<TextureAtlas><pages><page file='" + page + "'/></pages><Textures>"
                   "<Texture filename='kept' width='1' height='1' page='0'/>"
                   "<Texture filename='dropped' width='1' height='1' page='0'/></Textures></TextureAtlas>");
    manager()->loadTextureAtlas(mDir.path("a.xml"));
    // These two pointers are the holders the test is about: one on a region, one on a plain image.
    const std::shared_ptr<Texture> kept = manager()->getTexture("kept", false);
    const std::shared_ptr<Texture> held = manager()->getTexture(heldImage, false);
    const unsigned pageName = kept->getGLName();
    // The returned shared_ptr ends with this statement, leaving the region to the cache alone. The
    // raw pointer stays usable because a memory warning keeps the region's record and takes away
    // just its page.
    const Subtexture* droppedBefore = dynamic_cast<const Subtexture*>(manager()->getTexture("dropped", false).get());
    ASSERT_NE(droppedBefore, nullptr);
    // The result is dropped at once, so nothing outside the cache holds this image when the
    // warning comes.
    manager()->getTexture(freeImage, false);

    TestSupport::captureLog();
    manager()->memoryWarning();
    const std::string out = TestSupport::capturedLog();
    EXPECT_NE(out.find("Unloading " + freeImage + "\n"), std::string::npos) << out;
    EXPECT_EQ(out.find("Unloading " + heldImage), std::string::npos) << out;
    EXPECT_EQ(out.find("Unloading " + page), std::string::npos) << out; // a held region keeps its page
    EXPECT_EQ(droppedBefore->getGLName(), Texture::kNoGLName);
    EXPECT_FALSE(droppedBefore->getParent());
    // Two owners: the cache and the local variable above.
    EXPECT_NE(out.find("kept use count: 2\n"), std::string::npos) << out;
    EXPECT_NE(out.find("Memory Warning cache count: "), std::string::npos);
    EXPECT_NE(out.find("Cache count after warning: "), std::string::npos);

    // The name is unchanged, so the page was not unloaded and loaded again behind the held region.
    EXPECT_EQ(kept->getGLName(), pageName);
    EXPECT_EQ(manager()->getTexture(heldImage, false), held);
    // The unused region let go of its page (which lives on through the held
    // region) and takes it back when fetched.
    const Texture* droppedRecord = manager()->getTexture("dropped", false).get();
    EXPECT_EQ(droppedRecord, droppedBefore);
    EXPECT_EQ(droppedRecord->getGLName(), pageName);
}

TEST_F(TextureManagerTest, UnusedRegionLosesItsPageUntilFetched)
{
    const std::string page = file("page.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(page, 4, 4, 5, 5, 5));
    name("r");
    atlas("a.xml", "<TextureAtlas><pages><page file='" + page +
                       "'/></pages><Textures><Texture filename='r' width='1' height='1' page='0'/></Textures>"
                       "</TextureAtlas>");
    manager()->loadTextureAtlas(mDir.path("a.xml"));
    // A raw pointer on purpose: a shared_ptr kept here would count as a use, and the region would
    // hold on to its page.
    const Texture* record = manager()->getTexture("r", false).get();
    const Subtexture* sub = dynamic_cast<const Subtexture*>(record);
    ASSERT_NE(sub, nullptr);

    TestSupport::captureLog();
    manager()->memoryWarning();
    const std::string out = TestSupport::capturedLog();
    // A single warning has to do both steps: the region holds its page, so the page becomes free
    // to unload once the region has let go of it.
    EXPECT_NE(out.find("Unloading " + page + "\n"), std::string::npos) << out;
    EXPECT_EQ(sub->getGLName(), Texture::kNoGLName);
    EXPECT_FALSE(sub->getParent());

    const std::shared_ptr<Texture> back = manager()->getTexture("r", false);
    // The record is the same object as before, given a page again. The page itself had been
    // unloaded, so this fetch reads its file once more.
    EXPECT_EQ(back.get(), record);
    EXPECT_NE(back->getGLName(), Texture::kNoGLName);
    // The page returns to the cache under its own path, shared by the region and direct requests,
    // rather than as a private copy.
    EXPECT_EQ(back->getGLName(), manager()->getTexture(page, false)->getGLName());
}

TEST_F(TextureManagerTest, IgnoredMemoryWarningDoesNothing)
{
    const std::string path = file("x.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 2, 2, 5, 5, 5));
    const Texture* t = manager()->getTexture(path, false).get();
    manager()->ignoreMemoryWarning = true;
    TestSupport::captureLog();
    manager()->memoryWarning();
    // The whole log is compared, so a further line about unloading or cache counts would fail the
    // test.
    EXPECT_EQ(TestSupport::capturedLog(),
              "INFO TextureManager received memory warning, but ignoreMemoryWarning was set!\n");
    EXPECT_EQ(manager()->getTexture(path, false).get(), t);
}

TEST_F(TextureManagerTest, ReloadFromDisk)
{
    const std::string path = file("skin.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 2, 2, 255, 0, 0));
    const std::shared_ptr<Texture> old = manager()->getTexture(path, false);
    // The new width, 4 instead of 2, tells the two versions of the file apart below.
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 4, 2, 0, 255, 0));
    manager()->reloadTextureFromDisk(path);
    const std::shared_ptr<Texture> fresh = manager()->getTexture(path, false);
    // A reload puts a new object into the cache and does not alter the old one: whoever still
    // holds that keeps its size and its GL texture.
    EXPECT_NE(fresh, old);
    EXPECT_EQ(fresh->getWidth(), 4u);
    EXPECT_EQ(old->getWidth(), 2u);
    EXPECT_NE(old->getGLName(), Texture::kNoGLName);

    // A failed reload keeps the cached texture...
    ASSERT_TRUE(TestFiles::writeText(path, "broken"));
    EXPECT_THROW(manager()->reloadTextureFromDisk(path), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    EXPECT_EQ(manager()->getTexture(path, false), fresh);
    // ...and leaves no empty entry for a name that had none.
    const std::string never = file("never.png");
    EXPECT_THROW(manager()->reloadTextureFromDisk(never), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    // An empty entry left by the failed reload would be returned here as a null pointer instead of
    // the exception.
    EXPECT_THROW(manager()->getTexture(never, false), TEXTURE_FILE_NOT_FOUND_EXCEPTION);
    ASSERT_TRUE(TestFiles::writeSolidPNG(never, 2, 2, 1, 1, 1));
    // A reload also works for a name that is not cached yet, and then acts as a first load.
    manager()->reloadTextureFromDisk(never);
    EXPECT_TRUE(manager()->getTexture(never, false));
}

TEST_F(TextureManagerTest, ClearingFromAnotherThreadWaitsForTheMainThread)
{
    const std::string path = file("ghost.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 2, 2, 1, 1, 1));
    const Texture* cached = manager()->getTexture(path, false).get();

    // Without a queue the request is refused with a line.
    testing::internal::CaptureStderr();
    // Joining at once means that the two threads do not use the manager at the same time, and that
    // the request is finished before its effects are checked.
    std::thread([&] { manager()->clearTexture(path); }).join();
    EXPECT_NE(testing::internal::GetCapturedStderr().find(path), std::string::npos);
    EXPECT_EQ(manager()->getTexture(path, false).get(), cached);

    std::vector<std::function<void()>> queue;
    // The poster just stores the job, so the test decides when the main thread runs it.
    manager()->setMainThreadPoster([&queue](std::function<void()> f) { queue.push_back(std::move(f)); });
    std::thread([&] { manager()->clearTexture(path); }).join();
    ASSERT_EQ(queue.size(), 1u);
    EXPECT_EQ(manager()->getTexture(path, false).get(), cached); // not yet
    // Run here, on the thread that owns the GL context, the job performs the clearing that the
    // other thread asked for.
    queue.front()();
    // A different size shows whether the next request reads the file: a surviving entry would
    // still be 2 wide.
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 4, 4, 1, 1, 1));
    EXPECT_EQ(manager()->getTexture(path, false)->getWidth(), 4u); // loaded afresh
}

TEST_F(TextureManagerTest, GenerateMipmapOnEveryRequestWithTheFlag)
{
    const std::string path = file("m.png");
    ASSERT_TRUE(TestFiles::writeSolidPNG(path, 4, 4, 0, 0, 255));
    const std::shared_ptr<Texture> t = manager()->getTexture(path, true);
    GraphicsGL::bindTexture(t->getGLName());
    // With a mipmap filter, a texture without its full chain of levels is incomplete in OpenGL ES
    // 1 and is drawn as if untextured, which would give the white of the quad instead of blue.
    GraphicsGL::setMipMapFilters(GL_NEAREST_MIPMAP_NEAREST, GL_NEAREST, true);
    gl().clear(Color(0, 0, 0, 0));
    // The centre at 10.5 makes the quad cover exactly pixel (10, 10). Four texels on one pixel
    // select level log2(4) = 2, the 1 x 1 one.
    QuadHelper::drawQuad(t->getGLName(), Vector2(10.5f, 10.5f), 0.0f, Vector2(1, 1), Color(255, 255, 255, 255));
    EXPECT_EQ(gl().readPixel(10, 10), Color(0, 0, 255, 255)); // the 1 x 1 level exists
}

TEST(GLConfigurationTest, ExtensionsMatchWholeNames)
{
    PlonkoTest::GLTestContext gl(8, 8);
    ASSERT_TRUE(gl.ok()) << gl.error();
    // Built after the context is open, since GL queries need a current one.
    const GLConfiguration config;
    GLint size = 0;
    glGetIntegerv(GL_MAX_TEXTURE_SIZE, &size);
    EXPECT_EQ(config.getMaxTextureSize(), size);
    EXPECT_FALSE(config.isPVRTCSupported());
    const std::string all = reinterpret_cast<const char*>(glGetString(GL_EXTENSIONS));
    // The extension string is a list separated by spaces. If it holds a single name, find returns
    // npos and substr takes the whole string.
    const std::string first = all.substr(0, all.find(' '));
    EXPECT_TRUE(config.checkForGLExtension(first));
    EXPECT_TRUE(config.checkForGLExtension(first.c_str()));
    // The shortened name still occurs inside the list, so a plain substring search would wrongly
    // accept it; the same goes for a name with the separating space attached.
    EXPECT_FALSE(config.checkForGLExtension(first.substr(0, first.size() - 1)));
    EXPECT_FALSE(config.checkForGLExtension(first + " "));
    EXPECT_FALSE(config.checkForGLExtension(""));
    // The cast selects the overload for C strings, which must answer false for a null pointer.
    EXPECT_FALSE(config.checkForGLExtension(static_cast<const char*>(nullptr)));
}

} // namespace TextureManagerTests
