/*
 * Exercises the XML wrapper through its two handle types: a document that owns the tree and light
 * node handles that point into it. Trees come either from parsed text or from CreateRoot and
 * AppendChild, are changed through node handles, and are then checked by the string that OuterXml
 * or InnerXml writes. Parsing and loading report failure through an invalid document and an
 * optional error string, not through exceptions. Most expectations compare exact output, so a
 * change in escaping, whitespace or empty-element form shows up here.
 */
#include "platform/xml/Xml.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "support/TempDir.h"

namespace eng {
namespace {

// Each text breaks a different rule, and the message must carry the byte offset where parsing
// stopped. In the first case the closing name begins at 8, after `<a>` (0-2), `<b>` (3-5) and
// `</`. A text holding only a comment fails at 23, its full length, because the end arrives before
// a root element. A second root or trailing text is refused at 4, right after `<a/>`.
TEST(Xml, ParseErrorsNameTheOffset) {
    struct Case {
        const char* text;
        const char* offset;
    } const cases[] = {
        {"<a><b></a>", "at offset 8"},
        {"<a x=\"1></a>", "at offset "},
        {"", "at offset 0"},
        {"<!-- only a comment -->", "at offset 23"},
        {"<a/><b/>", "at offset 4"},
        {"<a/>junk", "at offset 4"},
    };
    for (const Case& c : cases) {
        std::string error = "stale";
        XmlDoc doc = XmlDoc::Parse(c.text, &error);
        EXPECT_FALSE(doc.IsValid()) << c.text;
        // A failed parse must leave an empty document, not the part of the tree read before the
        // error.
        EXPECT_TRUE(doc.Root().IsNull()) << c.text;
        EXPECT_EQ(doc.OuterXml(), "") << c.text;
        EXPECT_NE(error.find("XML parse error: "), std::string::npos) << error;
        EXPECT_NE(error.find(c.offset), std::string::npos) << c.text << " -> " << error;
    }
    std::string error;
    EXPECT_FALSE(XmlDoc::Parse("<a><b></a>", &error).IsValid());
    EXPECT_NE(error.find("mismatch"), std::string::npos) << error;

    EXPECT_FALSE(XmlDoc::Parse("<a>").IsValid());  // no error pointer: just fails
    // The string still holds the mismatch message from above, so the empty result proves that a
    // successful parse clears it.
    EXPECT_TRUE(XmlDoc::Parse("<a/>", &error).IsValid());
    EXPECT_EQ(error, "");
}

TEST(Xml, RootSkipsDeclarationAndComments) {
    XmlDoc doc = XmlDoc::Parse("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<!-- saved -->\n"
                               "<Settings version=\"2\">\n  <User Lang=\"en\" />\n</Settings>\n<!-- end -->");
    ASSERT_TRUE(doc.IsValid());
    EXPECT_EQ(doc.Root().Name(), "Settings");
    EXPECT_EQ(doc.Root().Attr("version"), "2");
    // Saved form: the root element only, raw.
    EXPECT_EQ(doc.OuterXml(), "<Settings version=\"2\"><User Lang=\"en\"/></Settings>");
}

// Builds a tree through handles, then checks that writing escapes what parsing needs: `&`, `<` and
// the double quote inside attributes, `&` and `<` in text. A `>` inside an attribute stays as it
// is. PrependChild puts Note ahead of Car although Car was added first.
TEST(Xml, BuildsAndWritesRawXml) {
    XmlDoc doc;
    EXPECT_FALSE(doc.IsValid());
    XmlNode saves = doc.CreateRoot("Saves");
    ASSERT_TRUE(doc.IsValid());
    XmlNode garage = saves.AppendChild("Garage");
    XmlNode car = garage.AppendChild("Car");
    car.SetAttr("Name", "a&b<\"c\">");
    car.SetAttr("Pos", "1 2 3");
    car.SetAttr("Pos", "4 5 6");  // replaces in place
    car.AppendChild("CarPaint").SetAttr("color", "1 0 0 1");
    garage.PrependChild("Note").SetText("x < y & z");

    const std::string outer =
        "<Saves><Garage><Note>x &lt; y &amp; z</Note>"
        "<Car Name=\"a&amp;b&lt;&quot;c&quot;>\" Pos=\"4 5 6\"><CarPaint color=\"1 0 0 1\"/></Car>"
        "</Garage></Saves>";
    EXPECT_EQ(doc.OuterXml(), outer);
    EXPECT_EQ(saves.OuterXml(), outer);
    // The inner text is the outer text without the 7 characters of `<Saves>` and the 8 of
    // `</Saves>`.
    EXPECT_EQ(saves.InnerXml(), outer.substr(7, outer.size() - 7 - 8));
    // Attrs returns unescaped values in the order they were first set, and the second Pos leaves
    // no duplicate entry.
    EXPECT_EQ(car.Attrs(), (std::vector<std::pair<std::string, std::string>>{{"Name", "a&b<\"c\">"},
                                                                              {"Pos", "4 5 6"}}));

    // Reading the text back gives the same tree and values.
    XmlDoc again = XmlDoc::Parse(outer);
    ASSERT_TRUE(again.IsValid());
    EXPECT_EQ(again.OuterXml(), outer);
    XmlNode car2 = again.Root().Child("Garage").Child("Car");
    EXPECT_EQ(car2.Attr("Name"), "a&b<\"c\">");
    EXPECT_EQ(again.Root().Child("Garage").Child("Note").Text(), "x < y & z");

    // CreateRoot starts over.
    doc.CreateRoot("Other");
    EXPECT_EQ(doc.OuterXml(), "<Other/>");
}

// XML parsers normally turn a raw line break or tab inside an attribute into a space, so the round
// trip holds only if writer and parser agree on these characters. The value ends in a two-byte
// UTF-8 character that must come back unchanged.
TEST(Xml, AttributeValuesRoundTrip) {
    XmlDoc doc;
    XmlNode r = doc.CreateRoot("r");
    const std::string value = "line1\nline2\ttab 'single' \"double\" <&> \xC3\xA9";
    r.SetAttr("v", value);
    r.SetAttr("empty", "");
    XmlDoc back = XmlDoc::Parse(doc.OuterXml());
    ASSERT_TRUE(back.IsValid());
    EXPECT_EQ(back.Root().Attr("v"), value);
    EXPECT_TRUE(back.Root().HasAttr("empty"));
    // The default stands in for an absent attribute only; one that is present but empty returns
    // its empty value.
    EXPECT_EQ(back.Root().Attr("empty", "def"), "");
    EXPECT_FALSE(back.Root().HasAttr("missing"));
    EXPECT_EQ(back.Root().Attr("missing", "def"), "def");
    back.Root().RemoveAttr("v");
    EXPECT_FALSE(back.Root().HasAttr("v"));
    EXPECT_EQ(back.OuterXml(), "<r empty=\"\"/>");
}

// Child, Next and Children step over text, comments and processing instructions, so the first
// child here is the Joy behind `text<!--c-->`.
TEST(Xml, NavigatesElementsOnly) {
    XmlDoc doc = XmlDoc::Parse("<Joys>text<!--c--><Joy Name=\"a\"/><Other/>more<Joy Name=\"b\"><x/></Joy>"
                               "<?pi data?><Joy Name=\"c\"/></Joys>");
    ASSERT_TRUE(doc.IsValid());
    XmlNode root = doc.Root();
    EXPECT_EQ(root.FirstChild().Attr("Name"), "a");
    EXPECT_EQ(root.FirstChild().Next().Name(), "Other");
    EXPECT_EQ(root.FirstChild().Next("Joy").Attr("Name"), "b");
    EXPECT_EQ(root.Child("Joy").Attr("Name"), "a");
    EXPECT_TRUE(root.Child("pi").IsNull());
    EXPECT_TRUE(root.Child("joy").IsNull());  // names are case-sensitive

    std::vector<std::string> names;
    for (XmlNode n : root.Children()) names.push_back(n.Name());
    EXPECT_EQ(names, (std::vector<std::string>{"Joy", "Other", "Joy", "Joy"}));
    // The list holds handles collected at this moment; the removal further down shortens a new
    // query but leaves joys[1] usable.
    std::vector<XmlNode> joys = root.Children("Joy");
    ASSERT_EQ(joys.size(), 3u);
    EXPECT_EQ(joys[2].Attr("Name"), "c");
    EXPECT_TRUE(joys[2].Next().IsNull());

    XmlNode x = joys[1].FirstChild();
    EXPECT_EQ(x.Parent(), joys[1]);
    EXPECT_EQ(x.Parent().Parent(), root);
    EXPECT_TRUE(root.Parent().IsNull());
    EXPECT_FALSE(x == joys[1]);

    root.RemoveChild(joys[0]);
    root.RemoveChild(x);  // not a direct child: ignored
    EXPECT_EQ(root.Children("Joy").size(), 2u);
    // joys[1] still has its child x, which shows that the refused removal did not detach it from
    // its real parent.
    EXPECT_FALSE(joys[1].FirstChild().IsNull());
    // Text and comments survive in the output even though navigation hides them, while the
    // processing instruction between the last two Joy elements is absent.
    EXPECT_EQ(root.InnerXml(), "text<!--c--><Other/>more<Joy Name=\"b\"><x/></Joy><Joy Name=\"c\"/>");
}

// A default handle answers reads with empty values or the caller's default and ignores writes,
// which lets lookups such as Child("a").Child("b") be chained without a check at every step.
TEST(Xml, NullHandlesAreHarmless) {
    XmlNode n;
    EXPECT_TRUE(n.IsNull());
    EXPECT_FALSE(bool(n));
    EXPECT_EQ(n.Name(), "");
    EXPECT_EQ(n.Attr("a", "d"), "d");
    n.SetAttr("a", "1");
    EXPECT_FALSE(n.HasAttr("a"));
    EXPECT_TRUE(n.AppendChild("c").IsNull());
    EXPECT_TRUE(n.Child("c").IsNull());
    EXPECT_TRUE(n.Children().empty());
    EXPECT_FALSE(n.SetInnerXml("<a/>"));
    EXPECT_EQ(n.OuterXml(), "");
    EXPECT_EQ(n, XmlNode());
}

TEST(Xml, TextIsTheTextOfTheWholeElement) {
    XmlDoc doc = XmlDoc::Parse("<a>one <b>two</b><![CDATA[ <three> ]]><!--no--></a>");
    ASSERT_TRUE(doc.IsValid());
    // Text joins the pieces in document order, descending into child elements: "one ", "two" and
    // the CDATA content " <three> ". The comment adds nothing.
    EXPECT_EQ(doc.Root().Text(), "one two <three> ");
    EXPECT_EQ(doc.Root().Child("b").Text(), "two");
    doc.Root().SetText("plain & simple");
    // SetText discards child elements as well as old text. With an empty string no content
    // remains, so the element is written in its short form.
    EXPECT_TRUE(doc.Root().FirstChild().IsNull());
    EXPECT_EQ(doc.OuterXml(), "<a>plain &amp; simple</a>");
    doc.Root().SetText("");
    EXPECT_EQ(doc.OuterXml(), "<a/>");
}

TEST(Xml, SetInnerXmlReplacesChildrenOrFailsCleanly) {
    XmlDoc doc = XmlDoc::Parse("<root><items><old/></items></root>");
    ASSERT_TRUE(doc.IsValid());
    XmlNode items = doc.Root().Child("items");
    // Unlike a whole document, a fragment may hold several top-level elements. The line break and
    // indent between them are dropped, as the output below shows.
    ASSERT_TRUE(items.SetInnerXml("<Jump x=\"0.5\" y=\"1\" size=\"2\"/>\n  <dPad x=\"3\"/>"));
    ASSERT_EQ(items.Children().size(), 2u);
    EXPECT_EQ(items.FirstChild().Attr("x"), "0.5");
    EXPECT_EQ(items.FirstChild().Parent(), items);
    EXPECT_EQ(items.InnerXml(), "<Jump x=\"0.5\" y=\"1\" size=\"2\"/><dPad x=\"3\"/>");

    // A rejected fragment must leave the existing children in place, so the whole document is
    // compared before and after both failures.
    const std::string before = doc.OuterXml();
    EXPECT_FALSE(items.SetInnerXml("<Jump><dPad></Jump>"));
    EXPECT_FALSE(items.SetInnerXml("<a x=\"1></a>"));
    EXPECT_EQ(doc.OuterXml(), before);

    ASSERT_TRUE(items.SetInnerXml("some text"));
    EXPECT_EQ(items.Text(), "some text");
    ASSERT_TRUE(items.SetInnerXml(""));
    EXPECT_EQ(doc.OuterXml(), "<root><items/></root>");
}

// The handle c is taken before the moves and must keep pointing to the same node. This needs the
// node storage to change owner without being copied or relocated; the attribute set through c then
// appears in the new owner's output.
TEST(Xml, DocumentMovesKeepNodes) {
    XmlDoc a = XmlDoc::Parse("<r><c/></r>");
    XmlNode c = a.Root().Child("c");
    XmlDoc b = std::move(a);
    EXPECT_EQ(b.Root().Child("c"), c);
    c.SetAttr("k", "v");
    EXPECT_EQ(b.OuterXml(), "<r><c k=\"v\"/></r>");
    a = std::move(b);
    EXPECT_EQ(a.OuterXml(), "<r><c k=\"v\"/></r>");
}

TEST(Xml, SavesAndLoadsFiles) {
    const eng::test::TempDir tmp("quorvane-xml");
    const std::string dir = tmp.str();
    const std::string path = dir + "/saves.xml";

    XmlDoc doc;
    doc.CreateRoot("Saves").AppendChild("Garage").SetAttr("n", "1");
    ASSERT_TRUE(doc.SaveFile(path));
    // Binary mode keeps line-end translation out of the comparison, so the file must hold exactly
    // these bytes, with no declaration or final newline.
    std::ifstream in(path, std::ios::binary);
    std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    EXPECT_EQ(text, "<Saves><Garage n=\"1\"/></Saves>");

    std::string error = "stale";
    XmlDoc loaded = XmlDoc::LoadFile(path, &error);
    ASSERT_TRUE(loaded.IsValid()) << error;
    EXPECT_EQ(error, "");
    EXPECT_EQ(loaded.Root().Child("Garage").Attr("n"), "1");

    XmlDoc missing = XmlDoc::LoadFile(dir + "/missing.xml", &error);
    EXPECT_FALSE(missing.IsValid());
    EXPECT_NE(error.find(dir + "/missing.xml"), std::string::npos) << error;

    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before LoadFile opens it.
    std::ofstream(dir + "/bad.xml") << "<a><b></a>";
    EXPECT_FALSE(XmlDoc::LoadFile(dir + "/bad.xml", &error).IsValid());
    EXPECT_NE(error.find("bad.xml"), std::string::npos) << error;
    // A load error has to name the file as well as keep the parser's offset.
    EXPECT_NE(error.find("at offset 8"), std::string::npos) << error;

    // Saving does not create missing folders; it returns false.
    EXPECT_FALSE(doc.SaveFile(dir + "/no/such/folder/x.xml"));
}

}  // namespace
}  // namespace eng
