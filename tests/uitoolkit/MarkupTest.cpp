/*
 * Tests markup loading: CMarkup's message for each syntax error and its tolerance of declarations,
 * comments, entities and a byte order mark; the limits CMarkupBuilder places on skin files (window
 * size, include depth, include count, total files) and how its errors name the file and line;
 * attribute order; the element names CreateControl accepts; and the parsers for image
 * descriptions, colours and rectangles. A successful load gives a root node with a name,
 * attributes and children. Failures return false or null and leave text in LastError. The last
 * test covers the error strings returned by skin archive reads.
 */
#include <gtest/gtest.h>

#include <memory>

#include "platform/TextConversion.h"
#include "skinsupport/SkinTestSupport.h"
#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/Markup.h"
#include "uitoolkit/MarkupBuilder.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/SkinArchive.h"
#include "uitoolkit/VerticalLayoutUI.h"

namespace {

using SkinUI::CMarkup;

struct BrokenMarkup {
    const char* text;
    const wchar_t* error;
};

TEST(MarkupTest, EachSyntaxErrorHasItsMessage)
{
    // Empty input reports the same error as plain text; each other case triggers a distinct
    // message.
    const BrokenMarkup cases[] = {
        {"just text", L"Expected start tag"},
        {"", L"Expected start tag"},
        {"< Window/>", L"Error parsing element name"},
        {"<Window size=\"1,1\"", L"Error while parsing attributes"},
        {"<Window size/>", L"Error while parsing attributes"},
        {"<Window size=1/>", L"Expected attribute value"},
        {"<Window size=\"1,1/>", L"Error while parsing attribute string"},
        {"<Window/ >", L"Expected start-tag closing"},
        {"<Window><Label/>", L"Expected end-tag start"},
        {"<Window><Label></Window>", L"Unmatched closing tag"},
        {"<Window></Windo>", L"Unmatched closing tag"},
    };
    for (const auto& broken : cases) {
        CMarkup markup;
        // A fresh CMarkup for each case keeps an earlier LastError from carrying over.
        EXPECT_FALSE(markup.LoadFromBytes(broken.text)) << broken.text;
        EXPECT_EQ(markup.LastError(), broken.error) << broken.text;
    }
}

// Bad skins are refused at once with the file, the line and the reason: none may abort the
// program (a huge window's frame) or run away (a file that includes itself many times).
TEST(MarkupTest, BadSkinsAreRefusedWithFileLineAndReason)
{
    skintest::UseHeadlessDisplay();
    skintest::MarkupDirectory directory;
    directory.Write("Broken.xml", "<?xml version=\"1.0\"?>\n<Window>\n  <Label>\n</Window>\n");
    directory.Write("Huge.xml", "<Window size=\"100000,100000\"><Label/></Window>");
    // The self-include trips the depth limit of 8 before any count limit.
    directory.Write("Self.xml", "<Window size=\"10,10\">\n<VerticalLayout><Include source=\"Self.xml\" count=\"10\"/>"
                                "</VerticalLayout></Window>");
    directory.Write("Many.xml", "<Window>\n\n<VerticalLayout><Include source=\"Leaf.xml\" count=\"100000\"/>"
                                "</VerticalLayout></Window>");
    directory.Write("Wide.xml", "<Window><VerticalLayout><Include source=\"Fan.xml\" count=\"16\"/></VerticalLayout></Window>");
    directory.Write("Fan.xml", "<VerticalLayout><Include source=\"Leaf.xml\" count=\"16\"/></VerticalLayout>");
    directory.Write("Leaf.xml", "<Label text=\"x\"/>");
    // An error inside an included file is reported with that file's name and line, not the
    // parent's.
    directory.Write("Parent.xml", "<Window><VerticalLayout>\n<Include source=\"Broken.xml\"/></VerticalLayout></Window>");
    const struct {
        const wchar_t* file;
        std::wstring error;
    } cases[] = {
        {L"Broken.xml", L"Broken.xml line 4: Unmatched closing tag"},
        {L"Huge.xml", L"Huge.xml line 1: window size 100000,100000 is outside 0 to 4096 on a side"},
        {L"Self.xml", L"Self.xml line 2: Include nested deeper than 8 files"},
        {L"Many.xml", L"Many.xml line 3: Include count 100000 is outside 0 to 16"},
        {L"Wide.xml", L"Fan.xml line 1: more than 64 files included"},
        {L"Parent.xml", L"Broken.xml line 4: Unmatched closing tag"},
        {L"Absent.xml", L"Absent.xml: "},
    };
    for (const auto& bad : cases) {
        SkinUI::CPaintManagerUI manager;
        SkinUI::CMarkupBuilder builder;
        EXPECT_EQ(builder.Create(bad.file, nullptr, &manager), nullptr) << platform::WideToUtf8(bad.file);
        // starts_with lets text after the expected prefix vary.
        EXPECT_TRUE(builder.LastError().starts_with(bad.error)) << platform::WideToUtf8(builder.LastError());
    }
    SkinUI::CPaintManagerUI manager;
    SkinUI::CMarkupBuilder builder;
    // Fan.xml on its own includes 16 leaves, within every limit, and builds even though its root
    // is a layout rather than a Window.
    std::unique_ptr<SkinUI::CControlUI> fan(builder.Create(L"Fan.xml", nullptr, &manager));
    ASSERT_NE(fan, nullptr) << platform::WideToUtf8(builder.LastError());
}

TEST(MarkupTest, DeclarationCommentsAndByteOrderMarkAreSkipped)
{
    // Covers the XML declaration, comments before and inside the root, the `&amp;` entity and
    // UTF-8 text that must come through as wide characters.
    const std::string body =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<!-- skin -->\n"
        "<Window size=\"540,355\"><!-- inner --><Label text=\"阅读并同意 &amp; more\"/>\n</Window>";
    // The second variant starts with the UTF-8 byte order mark (EF BB BF).
    for (const std::string& text : {body, "\xEF\xBB\xBF" + body}) {
        CMarkup markup;
        ASSERT_TRUE(markup.LoadFromBytes(text)) << platform::WideToUtf8(markup.LastError());
        const auto& root = markup.Root();
        EXPECT_EQ(root.name, L"Window");
        EXPECT_EQ(root.Attribute(L"size"), L"540,355");
        // The inner comment is not counted as a child node.
        ASSERT_EQ(root.children.size(), 1u);
        EXPECT_EQ(root.children[0].Attribute(L"text"), L"阅读并同意 & more");
    }
}

TEST(MarkupTest, LaterAttributeOverridesEarlierOne)
{
    SkinUI::CMarkupBuilder builder;
    // The Button's pos would give 96x65, but the later width and height win (332x57). The Label's
    // pos comes last, so it gives 40-1 = 39 and 50-2 = 48.
    std::unique_ptr<SkinUI::CControlUI> root(builder.CreateFromBytes(
        "<VerticalLayout><Button name=\"b\" float=\"true\" pos=\"104,235,200,300\" width=\"332\" height=\"57\"/>"
        "<Label name=\"l\" width=\"10\" pos=\"1,2,40,50\"/></VerticalLayout>",
        nullptr, nullptr));
    ASSERT_NE(root, nullptr);
    auto* layout = static_cast<SkinUI::CVerticalLayoutUI*>(root.get());
    EXPECT_EQ(layout->GetItemAt(0)->GetFixedWidth(), 332);
    EXPECT_EQ(layout->GetItemAt(0)->GetFixedHeight(), 57);
    EXPECT_EQ(layout->GetItemAt(1)->GetFixedWidth(), 39);
    EXPECT_EQ(layout->GetItemAt(1)->GetFixedHeight(), 48);
}

TEST(MarkupTest, EveryElementOfTheTableBuildsAControl)
{
    const char* names[] = {"Control", "Container", "VerticalLayout", "HorizontalLayout", "TabLayout", "TileLayout",
                           "ChildLayout", "Label", "Text", "Button", "Option", "CheckBox", "Edit", "Progress",
                           "Slider", "RichEdit", "ScrollBar", "List", "ListHeader", "ListHeaderItem",
                           "ListLabelElement", "ListTextElement", "ListContainerElement", "ExpandList", "Combo",
                           "ComboBox", "Menu", "DateTime", "TreeView", "TreeNode", "WebBrowser", "Flash", "ActiveX"};
    for (const char* name : names) {
        std::unique_ptr<SkinUI::CControlUI> control(SkinUI::CMarkupBuilder::CreateControl(platform::Utf8ToWide(name)));
        EXPECT_NE(control, nullptr) << name;
    }
    // Names outside the table give null instead of a generic control.
    EXPECT_EQ(SkinUI::CMarkupBuilder::CreateControl(L"Gadget"), nullptr);
}

TEST(ImageDescriptionTest, PairsPlainNamesAndMalformedTails)
{
    // A bare name with no key='value' pairs is taken as the file name, with no dest.
    const auto plain = SkinUI::ParseImageDescription(L"progress.png");
    EXPECT_EQ(plain.file, L"progress.png");
    EXPECT_FALSE(plain.dest);

    // Leading, trailing and doubled spaces between pairs are tolerated.
    const auto bar = SkinUI::ParseImageDescription(L" file='progress_fore.png' source='0,10,470,16'  dest='0,0,194,6' ");
    EXPECT_EQ(bar.file, L"progress_fore.png");
    ASSERT_TRUE(bar.source && bar.dest);
    EXPECT_EQ(bar.source->top, 10);
    EXPECT_EQ(bar.source->right, 470);
    EXPECT_EQ(bar.dest->right, 194);
    EXPECT_EQ(bar.dest->bottom, 6);

    const auto icon = SkinUI::ParseImageDescription(L"file='common_tip_icon.png' stretch='false' center='true'");
    EXPECT_FALSE(icon.stretch);
    EXPECT_TRUE(icon.center);

    const auto grid = SkinUI::ParseImageDescription(L"file='input.png' corner='3,3,3,3'");
    EXPECT_EQ(grid.corner.left, 3);
    EXPECT_EQ(grid.corner.bottom, 3);

    // An unterminated quote drops that key, while keys parsed before it are kept.
    const auto broken = SkinUI::ParseImageDescription(L"file='icon_up.png' corner='1,1,1,1' dest='0,0,15,15");
    EXPECT_EQ(broken.file, L"icon_up.png");
    EXPECT_EQ(broken.corner.left, 1);
    EXPECT_FALSE(broken.dest);
    // `stretch 'false'` has no `=`, so stretch stays at its default of true, and the
    // `center='true'` after it is not applied either.
    const auto keyOnly = SkinUI::ParseImageDescription(L"file='icon_up.png' stretch 'false' center='true'");
    EXPECT_TRUE(keyOnly.stretch);
    EXPECT_FALSE(keyOnly.center);
}

TEST(ImageDescriptionTest, ColoursAcceptHashAndHexPrefixes)
{
    // Both prefixes parse to the same AARRGGBB layout, with alpha in the top byte, and zero alpha
    // is kept.
    EXPECT_EQ(SkinUI::ParseColor(L"0xffffffff"), 0xFFFFFFFFu);
    EXPECT_EQ(SkinUI::ParseColor(L"#ff00396a"), 0xFF00396Au);
    EXPECT_EQ(SkinUI::ParseColor(L"#00C0C0C0"), 0x00C0C0C0u);
    // Rectangle fields may be negative.
    EXPECT_EQ(SkinUI::ParseRect(L"0,-3,0,0").top, -3);
}

TEST(SkinArchiveTest, MissingAndOversizedFilesAreNamed)
{
    // The read returns a variant whose wide-string alternative carries the error.
    EXPECT_EQ(std::get<std::wstring>(SkinUI::ReadSkinFileFromDisk("/nonexistent/skin.xml")), L"Error opening file");
    // An empty byte buffer still gives an archive object, and Read on it reports an error instead
    // of content.
    const auto empty = SkinUI::CSkinArchive::FromMemory({});
    EXPECT_EQ(std::get<std::wstring>(empty->Read(L"MessageBox.xml")), L"Error opening zip file");
}

}  // namespace
