// The texture and font caches: lookup rules, reference counts and sweeps, and how the generic
// collection disposes and rebuilds its elements.
#include "tests/TestSupport.h"
#include "tests/TextureTestSupport.h"

#include <ZARazi/GLFontCollection.h>
#include <ZARazi/GLImageTexture.h>
#include <ZARazi/GLNamedTexture.h>
#include <ZARazi/GLTextureCollection.h>
#include <ZARazi/Platform/Exceptions.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace ZARaziTest;
using namespace ZARaziTest::Textures;
using P::Color;
using P::PixelFormat;
using P::Size;

namespace {

// A shared object that writes what is done to it into a log.
class Probe : public Z::GLSharedObject {
public:
    // The log is held by pointer, not owned, so it has to outlive the probe. In the tests below
    // the log is therefore declared before the collection or device that will own the probe.
    Probe(std::vector<std::string>& log, std::string sName) : m_pLog(&log), m_sName(std::move(sName)) {}
    void ClearGLResources() override { m_pLog->push_back("clear " + m_sName); }
    void CreateGLResources() override { m_pLog->push_back("create " + m_sName); }
    void Dispose() override { m_pLog->push_back("dispose " + m_sName); }

private:
    std::vector<std::string>* m_pLog;
    std::string m_sName;
};

const Color kRed(255, 255, 0, 0);
const Color kBlue(255, 0, 0, 255);

// Gives each test its own device and a small picture, both in memory and as a PNG file, so the
// cache starts empty and its counts can be checked exactly.
class TextureCollectionTest : public testing::Test {
protected:
    void SetUp() override {
        d.Init(true, nullptr, Size(16, 16), -1);
        // The factors keep every channel within a byte (at most 3 * 60 = 180 and 1 * 200 = 200)
        // and give all eight pixels different colours.
        m_pPicture = MakeBitmap(4, 2, PixelFormat::Format24bppRgb, [](int x, int y) { return Color(255, uint8_t(x * 60), uint8_t(y * 200), 7); });
        m_sPng = m_Dir.PathOf("picture.png");
        m_pPicture->Save(m_sPng);
    }
    void TearDown() override { d.Dispose(); }

    Z::GLTextureCollection& Textures() { return *d.GetTextureCollection(); }

    TestDevice d;
    ScratchDirectory m_Dir;
    std::unique_ptr<P::Bitmap> m_pPicture;
    std::string m_sPng;
};

}  // namespace

TEST_F(TextureCollectionTest, ImageTexturesAreSharedPerFileAndBorder) {
    Z::GLImageTexture* pFirst = Textures().RequestImageTexture(m_sPng, false, kRed);
    ASSERT_NE(pFirst, nullptr);
    EXPECT_EQ(pFirst->GetFileName(), m_sPng);
    EXPECT_EQ(Size(pFirst->GetOriginalWidth(), pFirst->GetOriginalHeight()), Size(4, 2));
    EXPECT_EQ(Textures().RequestImageTexture(m_sPng, false, kRed), pFirst);
    EXPECT_EQ(pFirst->GetReferenceCount(), 0) << "a request takes no reference";
    // The colour is part of the key even while the flag is false: the same file with blue gives a
    // second texture, and setting the flag gives a third.
    Z::GLImageTexture* pOtherColour = Textures().RequestImageTexture(m_sPng, false, kBlue);
    Z::GLImageTexture* pBordered = Textures().RequestImageTexture(m_sPng, true, kRed);
    EXPECT_NE(pOtherColour, pFirst);
    EXPECT_NE(pBordered, pFirst);
    EXPECT_NE(pBordered, pOtherColour);
    EXPECT_EQ(Textures().GetCount(), 3);
    EXPECT_TRUE(pFirst->Equals(*Textures()[0]));
    EXPECT_FALSE(pFirst->Equals(*pOtherColour));
    EXPECT_FALSE(pFirst->Equals(*pBordered));

    EXPECT_EQ(Textures().RequestImageTexture("", false, kRed), nullptr);
    // The request that returned null has added no element.
    EXPECT_EQ(Textures().GetCount(), 3);
}

TEST_F(TextureCollectionTest, NamedTexturesKeepTheirFirstPicture) {
    Z::GLNamedTexture* pFirst =
        Textures().RequestNamedTexture("logo", *m_pPicture, false, kRed, P::InterpolationMode::Default, Z::timRGB);
    // Copies the 4 x 2 texels at three bytes each, 24 bytes, so that the later comparison is
    // against a snapshot and not against the texture's own memory.
    const std::vector<uint8_t> arrTexels(pFirst->GetTexels(), pFirst->GetTexels() + 4 * 2 * 3);
    // Differs from the first picture in size, format and colour. The request below also changes
    // the interpolation and the mode, and still finds the old texture, because none of these
    // belong to the key.
    const auto pOther = MakeBitmap(8, 8, PixelFormat::Format32bppArgb, [](int, int) { return Color(9, 9, 9, 9); });
    EXPECT_EQ(Textures().RequestNamedTexture("logo", *pOther, false, kRed, P::InterpolationMode::NearestNeighbor,
                                             Z::timGrayScale),
              pFirst);
    EXPECT_EQ(std::vector<uint8_t>(pFirst->GetTexels(), pFirst->GetTexels() + 4 * 2 * 3), arrTexels);
    EXPECT_FALSE(pFirst->GetIsAlphaTexture());
    // Names are compared exactly; the border takes part.
    EXPECT_NE(Textures().RequestNamedTexture("Logo", *pOther, false, kRed, P::InterpolationMode::Default, Z::timRGB), pFirst);
    EXPECT_NE(Textures().RequestNamedTexture("logo", *pOther, true, kRed, P::InterpolationMode::Default, Z::timRGB), pFirst);
    // The three are "logo", "Logo" and "logo" with the flag set.
    EXPECT_EQ(Textures().GetCount(), 3);
    // A named texture never answers for an image file of that name: the file is looked for.
    EXPECT_THROW(Textures().RequestImageTexture("logo", false, kRed), P::IOException);
    // The failed load left no half-made element behind.
    EXPECT_EQ(Textures().GetCount(), 3);
}

TEST_F(TextureCollectionTest, AnonymousTexturesGetFreshNames) {
    // The same bitmap is passed twice and still gives two textures, since each request looks up a
    // newly generated name.
    Z::GLNamedTexture* p0 = Textures().RequestAnonymousTexture(*m_pPicture, false, kRed);
    Z::GLNamedTexture* p1 = Textures().RequestAnonymousTexture(*m_pPicture, false, kRed);
    EXPECT_NE(p0, p1);
    EXPECT_EQ(p0->GetName(), "NamedTexture0");
    EXPECT_EQ(p1->GetName(), "NamedTexture1");
    // Asking for a name uses up its number, so the next anonymous request will try NamedTexture3.
    // That is why the host takes that name below.
    EXPECT_EQ(Textures().GetUniqueName(), "NamedTexture2");
    // A host that named a texture like the next anonymous one gets that texture back.
    Z::GLNamedTexture* pHost =
        Textures().RequestNamedTexture("NamedTexture3", *m_pPicture, false, kRed, P::InterpolationMode::Default, Z::timRGB);
    // The generated name goes through the ordinary named lookup, and the flag and colour match
    // too, so the host's texture is returned.
    EXPECT_EQ(Textures().RequestAnonymousTexture(*m_pPicture, false, kRed), pHost);
    EXPECT_EQ(Textures().GetCount(), 3);
}

TEST_F(TextureCollectionTest, ReleasedTextureStaysFoundUntilTheSweep) {
    Z::GLImageTexture* pTexture = Textures().RequestImageTexture(m_sPng, false, kRed);
    EXPECT_EQ(pTexture->AddRef(), 1);
    EXPECT_EQ(pTexture->AddRef(), 2);
    EXPECT_EQ(pTexture->Release(), 1);
    // One reference is still held, so this sweep has to leave the texture alone.
    Textures().DisposeUnreferencedObjects();
    EXPECT_EQ(Textures().GetCount(), 1);
    // Reaching zero does not destroy the object; it stays in the collection, and the pointer stays
    // valid until the next sweep.
    EXPECT_EQ(pTexture->Release(), 0);
    EXPECT_EQ(Textures().RequestImageTexture(m_sPng, false, kRed), pTexture);
    // Read now because the sweep below destroys the object and leaves pTexture dangling.
    const uint32_t nName = pTexture->GetTextureIndex();
    // glIsTexture is false for name 0, so a zero here would let the later check pass without
    // proving anything.
    ASSERT_NE(nName, 0u);

    Textures().DisposeUnreferencedObjects();
    EXPECT_EQ(Textures().GetCount(), 0);
    // Its GL texture went with it, in the device's context.
    ASSERT_TRUE(d.SelectContext(true));
    // glIsTexture needs a current context, hence the selection just before it.
    EXPECT_FALSE(glIsTexture(nName));
    d.SelectContext(false);
    ASSERT_NE(Textures().RequestImageTexture(m_sPng, false, kRed), nullptr);
    EXPECT_EQ(Textures().GetCount(), 1);
}

TEST(SharedObjectCollection, SweepRemovesEveryUnreferencedElementInARow) {
    std::vector<std::string> log;
    Z::GLTextureCollection c(nullptr);
    // Reference count per element. The zeros at 0, 1 and 2 form a run, which a loop that removes
    // an element and then steps on would only half remove; the last zero tests the end of the
    // list.
    const int arrCounts[] = {0, 0, 0, 1, -1, 0, 2, 0};
    for (int i = 0; i < 8; ++i) {
        Z::GLSharedObject* p = c.Add(std::make_unique<Probe>(log, std::to_string(i)));
        for (int n = 0; n < arrCounts[i]; ++n) p->AddRef();
        // Takes the count from 0 to -1. The sweep removes elements at exactly zero, so element 4
        // survives.
        if (arrCounts[i] < 0) p->Release();
    }
    // Fetched before the sweep, because the survivors move up: 3, 4 and 6 become 0, 1 and 2.
    Z::GLSharedObject* p3 = c[3];
    Z::GLSharedObject* p4 = c[4];
    Z::GLSharedObject* p6 = c[6];
    c.DisposeUnreferencedObjects();
    ASSERT_EQ(c.GetCount(), 3);
    EXPECT_EQ(c[0], p3);
    EXPECT_EQ(c[1], p4);
    EXPECT_EQ(c[2], p6);
    // Each element is cleared and disposed before the next one is touched, in ascending order.
    const std::vector<std::string> expected = {"clear 0", "dispose 0", "clear 1", "dispose 1", "clear 2",
                                               "dispose 2", "clear 5", "dispose 5", "clear 7", "dispose 7"};
    EXPECT_EQ(log, expected);
}

TEST(SharedObjectCollection, ClearDisposesRebuildWalksInOrder) {
    std::vector<std::string> log;
    {
        // The inner scope destroys the collection while the log is still alive, so the last check
        // can read what the destructor did.
        Z::GLFontCollection c(nullptr);
        c.Add(std::make_unique<Probe>(log, "a"));
        // Only "b" gets a reference, which decides who survives the sweep further down.
        c.Add(std::make_unique<Probe>(log, "b"))->AddRef();
        c.ClearGLResources();
        c.CreateGLResources();
        EXPECT_EQ(log, (std::vector<std::string>{"clear a", "clear b", "create a", "create b"}));
        log.clear();

        // Recreating the fonts sweeps those nobody holds.
        c.Recreate2DFonts(150.0f);
        EXPECT_EQ(log, (std::vector<std::string>{"clear a", "dispose a"}));
        ASSERT_EQ(c.GetCount(), 1);
        log.clear();

        // Ownership passes to the caller, so the probe lives on and can be added again below.
        std::unique_ptr<Z::GLSharedObject> pTaken = c.RemoveAt(0);
        EXPECT_TRUE(log.empty()) << "taken out undisposed";
        EXPECT_EQ(c.GetCount(), 0);
        EXPECT_THROW(c.RemoveAt(0), P::ArgumentException);
        EXPECT_THROW(c[0], P::ArgumentException);
        EXPECT_THROW(c.Add(nullptr), P::ArgumentException);

        c.Add(std::move(pTaken));
        c.Add(std::make_unique<Probe>(log, "c"));
        // Disposes both elements whatever their counts: "b" still has its reference and "c" has
        // none. No "clear" entry is written on this path.
        c.Clear();
        EXPECT_EQ(log, (std::vector<std::string>{"dispose b", "dispose c"}));
        EXPECT_EQ(c.GetCount(), 0);
        log.clear();
        c.Add(std::make_unique<Probe>(log, "d"));
        c.Dispose();
        // The second call finds the collection empty and logs nothing more.
        c.Dispose();
        EXPECT_EQ(log, (std::vector<std::string>{"dispose d"}));
        log.clear();
        // A disposed collection still accepts elements, and its destructor disposes them.
        c.Add(std::make_unique<Probe>(log, "e"));
    }
    // Destroyed without Dispose.
    EXPECT_EQ(log, (std::vector<std::string>{"dispose e"}));
}

TEST(SharedObjectCollection, DeviceClearsTheGLObjectsBeforeDisposingItsCaches) {
    std::vector<std::string> log;
    TestDevice d;
    d.Init(true, nullptr, Size(8, 8), -1);
    d.GetTextureCollection()->Add(std::make_unique<Probe>(log, "texture"));
    d.GetFontCollection()->Add(std::make_unique<Probe>(log, "font"));
    // A second Init on the same device keeps the cached elements, although neither probe has a
    // reference, and rebuilds their GL resources.
    d.Init(true, nullptr, Size(8, 8), -1);
    // Cleared in the old context (the surface may clear once more as it goes), created in the new.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), (std::vector<std::string>{"clear texture", "clear font"}));
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"create texture", "create font"}));
    log.clear();
    d.Dispose();
    // With four entries or more, the first two and the last two cannot overlap, and whatever lies
    // between them is left unchecked.
    ASSERT_GE(log.size(), 4u);
    EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 2), (std::vector<std::string>{"clear texture", "clear font"}));
    EXPECT_EQ(std::vector<std::string>(log.end() - 2, log.end()), (std::vector<std::string>{"dispose texture", "dispose font"}));
}

TEST_F(TextureCollectionTest, RequestsSkipElementsOfOtherKinds) {
    std::vector<std::string> log;
    // Takes index 0, so the request below has to step over an element that is not an image
    // texture.
    Textures().Add(std::make_unique<Probe>(log, "other"));
    Z::GLImageTexture* pTexture = Textures().RequestImageTexture(m_sPng, false, kRed);
    ASSERT_NE(pTexture, nullptr);
    EXPECT_EQ(Textures()[1], pTexture);
    // The log goes before the device does.
    Textures().RemoveAt(0);
}
