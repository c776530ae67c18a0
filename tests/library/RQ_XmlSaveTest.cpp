// The two-way XML save routines: one routine writes and reads a tree.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>
#include <stdexcept>
#include <string>

#include "library/RQ_Zelqa_Help.h"
#include "platform/prefs/Prefs.h"
#include "support/CommaLocale.h"

using H = RQ_Zelqa_Help;
using eng::Color;
using eng::Vec3;
using eng::XmlDoc;
using eng::XmlNode;

namespace {

// A sticker-like record saved and loaded by one routine.
struct Sticker {
    Vec3 pos;
    // The initial values of size, name and layer equal the defaults passed in SaveLoad, so a fresh
    // Sticker and one read from an element without these attributes agree. Change them in both
    // places.
    float size = 1;
    Color color = Color::White();
    bool isFlipX = false, isFlipY = false;
    std::string name = "none";
    int layer = 0;

    // H::isSave decides the direction of each call: write the member to its attribute, or
    // overwrite the member from it. The order of the calls is the order of the attributes in the
    // saved text, which the round trip test compares literally.
    void SaveLoad(const XmlNode& el) {
        H::Vec3(el, "pos", pos);
        H::Float(el, "size", size, 1);
        H::Color(el, "color", color);
        H::Bool(el, "isFlipX", isFlipX, false);
        H::Bool(el, "isFlipY", isFlipY, false);
        H::String(el, "name", name, "none");
        H::Int(el, "layer", layer, 0);
    }
};

class RQ_XmlSave : public ::testing::Test {
protected:
    void SetUp() override { eng::Prefs::OpenTemporary(); }
    void TearDown() override {
        eng::Prefs::Close();
        // H::isSave is static and outlives a test, so one that ends in saving mode would otherwise
        // leave the next writing where it means to read.
        H::isSave = false;
    }

    // Writer order: new document, root, NowSave(true), values, store the outer text.
    static std::string Save(Sticker& s, const char* key = "Stickers") {
        XmlDoc doc;
        XmlNode root = H::Add(doc, "root");
        // This has to precede both Child and SaveLoad: Child adds an element only in saving mode,
        // and the two-way routines write only then.
        H::NowSave(root, true);
        s.SaveLoad(H::Child(root, "Sticker"));
        eng::Prefs::SetString(key, doc.OuterXml());
        return doc.OuterXml();
    }
    static bool Load(Sticker& s, const char* key = "Stickers") {
        XmlDoc doc;
        // LoadFromPrefs also turns H::isSave off, so no NowSave(false) is needed before SaveLoad.
        // A missing, empty or malformed text gives a null root, and then s is left as it was.
        XmlNode root = H::LoadFromPrefs(doc, key);
        if (!root) return false;
        // The root's own name is not checked. If it has no Sticker element, the members receive
        // their defaults and Load still returns true.
        s.SaveLoad(H::Child(root, "Sticker"));
        return true;
    }
};

}  // namespace

TEST_F(RQ_XmlSave, StickerRoundTripInTheShortestCLocaleForm) {
    Sticker s;
    s.pos = {1, 2, 3};
    s.size = 0.5f;
    s.color = Color::Red();
    // The name holds the characters that XML has to escape inside a quoted attribute, so both
    // escaping and unescaping are exercised.
    s.name = "a<b & \"c\"";
    s.layer = -7;
    std::string text = Save(s);
    EXPECT_EQ(text,
              "<root><Sticker pos=\"1 2 3\" size=\"0.5\" color=\"1 0 0 1\" isFlipX=\"false\" isFlipY=\"false\" "
              "name=\"a&lt;b &amp; &quot;c&quot;\" layer=\"-7\"/></root>");
    EXPECT_TRUE(H::isSave);

    Sticker back;
    // These start values differ from what was saved, so the checks below show that loading
    // overwrites members: size goes from 9 to 0.5 and isFlipX from true to false.
    back.size = 9;
    back.isFlipX = true;
    ASSERT_TRUE(Load(back));
    EXPECT_FALSE(H::isSave);
    EXPECT_EQ(back.pos, Vec3(1, 2, 3));
    EXPECT_EQ(back.size, 0.5f);
    EXPECT_EQ(back.color, Color::Red());
    EXPECT_FALSE(back.isFlipX);
    EXPECT_EQ(back.name, s.name);
    EXPECT_EQ(back.layer, -7);
}

TEST_F(RQ_XmlSave, FloatsRoundTripExactlyWhateverTheUserLocale) {
    // 0.1 and 1/3 have no exact binary form, so too few digits in the text would change them.
    // 3.4e38 lies just below the largest float.
    const float values[] = {0.1f, 1.0f / 3.0f, -123456.78f, 1e-20f, 3.4e38f, -0.0f};
    for (float v : values) {
        XmlDoc doc;
        XmlNode el = H::Add(doc, "r");
        // SetFloat writes in either mode: from the second pass on, H::isSave is already false
        // here.
        H::SetFloat(el, "v", v);
        float got = 0;
        H::NowSave(el, false);
        // The default 42 is none of the tested values, so a fallback to it could not pass for a
        // successful read.
        H::Float(el, "v", got, 42);
        EXPECT_EQ(got, v) << el.Attr("v");
        // -0.0f == 0.0f holds, so the equality check alone would miss a lost sign.
        EXPECT_EQ(std::signbit(got), std::signbit(v));
    }
    // Old comma texts still read.
    XmlDoc doc = XmlDoc::Parse("<r v=\"0,25\" p=\"1,5 2 -3,25\" />");
    // Spaces separate the parts of a vector, which leaves the comma free to be read as a decimal
    // mark: "1,5 2 -3,25" is three numbers, not five.
    EXPECT_EQ(H::GetFloat(doc.Root(), "v", 0), 0.25f);
    EXPECT_EQ(H::GetVec3(doc.Root(), "p"), Vec3(1.5f, 2, -3.25f));
}

// A decimal-comma locale changes nothing in the text written, and the text reads back.
TEST_F(RQ_XmlSave, TheUserLocaleChangesNothingInTheTextWritten) {
    eng::test::CommaLocale locale;
    if (!locale.Active()) GTEST_SKIP() << "no locale with a decimal comma is installed or can be built";
    XmlDoc doc;
    XmlNode el = H::Add(doc, "r");
    H::SetFloat(el, "v", 0.5f);
    H::SetVec3(el, "p", {1.5f, -2.25f, 3});
    EXPECT_EQ(el.Attr("v"), "0.5");
    EXPECT_EQ(el.Attr("p"), "1.5 -2.25 3");
    EXPECT_EQ(H::GetFloat(el, "v", 0), 0.5f);
    EXPECT_EQ(H::GetVec3(el, "p"), Vec3(1.5f, -2.25f, 3));
}

// A value that is not a finite number is saved as the routine's default (0 without one), so the
// saved tree always loads again.
TEST_F(RQ_XmlSave, NonFiniteValuesAreSavedAsTheirDefaultAndTheTreeLoadsAgain) {
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    Sticker s;
    // SaveLoad passes 1 as the default for size, so NaN is written as "1". Position and colour
    // have no default argument and use 0 for the bad part.
    s.size = nan;
    // Each component is replaced by itself: (inf, 2, -inf) becomes "0 2 0", and the finite 2
    // survives.
    s.pos = {inf, 2, -inf};
    s.color = {0.5f, nan, 1, 1};
    s.name = "kept";
    XmlDoc doc;
    XmlNode el = H::Add(doc, "Sticker");
    H::NowSave(el, true);
    s.SaveLoad(el);
    EXPECT_EQ(el.Attr("size"), "1");
    EXPECT_EQ(el.Attr("pos"), "0 2 0");
    XmlDoc again = XmlDoc::Parse(doc.OuterXml());
    ASSERT_TRUE(again.IsValid());
    // NowSave takes a document as well as a node. The switch is needed because the tree was just
    // saved, and SaveLoad would otherwise write back's values into it.
    H::NowSave(again, false);
    Sticker back;
    back.size = 7;
    EXPECT_NO_THROW(back.SaveLoad(again.Root()));
    EXPECT_EQ(back.size, 1);
    EXPECT_EQ(back.pos, Vec3(0, 2, 0));
    EXPECT_EQ(back.color.g, 0);
    EXPECT_EQ(back.name, "kept");
}

TEST_F(RQ_XmlSave, MissingValuesReadTheirDefaults) {
    XmlDoc doc = XmlDoc::Parse("<root><Sticker pos=\"4 5 6\" /></root>");
    H::NowSave(doc, false);
    Sticker s;
    // These members start away from their defaults, so a routine that merely skipped a missing
    // attribute would fail the checks below.
    s.size = 7;
    s.color = Color::Blue();
    s.name = "x";
    s.layer = 3;
    s.isFlipY = true;
    s.SaveLoad(H::Child(doc.Root(), "Sticker"));
    EXPECT_EQ(s.pos, Vec3(4, 5, 6));
    EXPECT_EQ(s.size, 1.0f);
    EXPECT_EQ(s.color, Color::White());
    EXPECT_EQ(s.name, "none");
    EXPECT_EQ(s.layer, 0);
    EXPECT_FALSE(s.isFlipY);
    // A vector without an attribute is overwritten with zero (there is no default argument).
    Vec3 v(1, 1, 1);
    H::Vec3(doc.Root(), "missing", v);
    EXPECT_EQ(v, Vec3(0, 0, 0));
}

// Float, Int and GetFloat throw on text that is not a number of their kind, while Bool, GetBool
// and GetVec3 turn bad text into false or 0 without throwing.
TEST_F(RQ_XmlSave, BadNumbersThrowInTwoWayReadersOnly) {
    XmlDoc doc = XmlDoc::Parse("<r f=\"abc\" i=\"1.5\" b=\"True\" b1=\"1\" v=\"1 x 3\" />");
    XmlNode r = doc.Root();
    H::NowSave(r, false);
    float f = 3;
    int i = 4;
    EXPECT_THROW(H::Float(r, "f", f, 0), std::invalid_argument);
    // "1.5" is refused as a whole, not cut down to 1.
    EXPECT_THROW(H::Int(r, "i", i, 0), std::invalid_argument);
    EXPECT_THROW((void)H::GetFloat(r, "f", 0), std::invalid_argument);
    // The target is assigned only after a successful parse, so both variables keep their values
    // from before the throw.
    EXPECT_EQ(f, 3.0f);
    EXPECT_EQ(i, 4);
    bool b = true;
    // The default is true, yet "True" gives false: the default stands in for a missing attribute,
    // not for an unrecognised text.
    H::Bool(r, "b", b, true);
    EXPECT_FALSE(b);  // only exactly "true" is true
    EXPECT_FALSE(H::GetBool(r, "b1", true));
    EXPECT_EQ(H::GetVec3(r, "v"), Vec3(1, 0, 3));  // the bad field reads 0
}

TEST_F(RQ_XmlSave, TextConversionsAndSafeParsers) {
    EXPECT_EQ(H::ToStringMy(Vec3(1, 0.25f, -3)), "1 0.25 -3");
    EXPECT_EQ(H::ToStringMy(Color(1, 0, 0, 1)), "1 0 0 1");
    struct VCase {
        const char* text;
        Vec3 want;
    } vcases[] = {{"7", {0, 0, 0}}, {"", {0, 0, 0}}, {"1 2 3", {1, 2, 3}}, {"1 b 3", {1, 0, 3}}, {"1 2", {1, 2, 0}}};
    for (const VCase& c : vcases) EXPECT_EQ(H::ToVector3My(c.text), c.want) << c.text;
    struct CCase {
        const char* text;
        Color want;
    } ccases[] = {{"0.5", {0, 0, 0, 1}}, {"0.1 0.2 0.3 0.4", {0.1f, 0.2f, 0.3f, 0.4f}}, {"1 2", {1, 2, 0, 0}}};
    for (const CCase& c : ccases) EXPECT_EQ(H::ToColorMy(c.text), c.want) << c.text;
    EXPECT_EQ(H::ToFloatSafe("2.5"), 2.5f);
    EXPECT_EQ(H::ToFloatSafe("2,5"), 2.5f);
    EXPECT_EQ(H::ToFloatSafe("x"), 0.0f);
    EXPECT_EQ(H::ToIntFafe("-12"), -12);
    // The whole text has to be a number; the leading 12 is not salvaged.
    EXPECT_EQ(H::ToIntFafe("12a"), 0);
    EXPECT_TRUE(H::toBoolSafe("true"));
    EXPECT_FALSE(H::toBoolSafe("True"));
}

TEST_F(RQ_XmlSave, ChildAddsWhileSavingAndFindsWhileLoading) {
    XmlDoc doc;
    XmlNode root = H::Add(doc, "root");
    H::NowSave(root, true);
    // While saving, Child adds an element even if one of that name exists, which is how a list of
    // equal elements gets written.
    XmlNode a = H::Child(root, "Item"), b = H::Child(root, "Item");
    EXPECT_FALSE(a == b);
    EXPECT_EQ(root.Children("Item").size(), 2u);
    H::NowSave(root, false);
    // While loading, Child returns the first match on every call and does not advance, so a list
    // has to be read through Children instead.
    EXPECT_TRUE(H::Child(root, "Item") == a);
    EXPECT_TRUE(H::Child(root, "Item") == a);
    EXPECT_TRUE(H::isNowSave(root) == false);
    // Get creates a missing child, GetCanNull does not.
    EXPECT_TRUE(H::GetCanNull(root, "Other").IsNull());
    XmlNode other = H::Get(root, "Other");
    EXPECT_FALSE(other.IsNull());
    EXPECT_TRUE(H::GetCanNull(root, "Other") == other);
    // A document holds one root.
    EXPECT_TRUE(H::Get(doc, "root") == root);
    // Get on a document returns the root if the name matches, but cannot create a second one. Add
    // always creates, so it throws even for the same name.
    EXPECT_THROW(H::Get(doc, "another"), std::logic_error);
    EXPECT_THROW(H::Add(doc, "root"), std::logic_error);
}

TEST_F(RQ_XmlSave, LoadFromPrefsFailuresGiveNullAndClearTheFlag) {
    XmlDoc doc;
    // The flag starts true to show that a failed load clears it too; a caller's later two-way
    // calls then read and do not write.
    H::isSave = true;
    EXPECT_TRUE(H::LoadFromPrefs(doc, "Nothing").IsNull());
    EXPECT_FALSE(H::isSave);
    eng::Prefs::SetString("Empty", "");
    EXPECT_TRUE(H::LoadFromPrefs(doc, "Empty").IsNull());
    eng::Prefs::SetString("Broken", "<root><a></root>");
    EXPECT_TRUE(H::LoadFromPrefs(doc, "Broken").IsNull());
    // Another tree under the key: its root comes back and the owner reads defaults.
    eng::Prefs::SetString("Other", "<Settings><User Language=\"de\" /></Settings>");
    Sticker s;
    s.size = 4;
    ASSERT_TRUE(Load(s, "Other"));
    EXPECT_EQ(s.size, 1.0f);
    EXPECT_EQ(s.pos, Vec3(0, 0, 0));
}
