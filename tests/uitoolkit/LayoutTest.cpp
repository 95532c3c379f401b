/*
 * Builds layouts from markup strings and checks where vertical and horizontal layouts put their
 * children: fixed and elastic sizes, child padding, inset and padding, floating children and
 * hidden children. Build parses the markup with no paint manager, takes the root's Container
 * interface and positions it with SetPos, after which each child's GetPos holds its laid-out
 * rectangle. The returned unique_ptr owns the container, and a null result makes the test's ASSERT
 * stop that case.
 */
#include <gtest/gtest.h>

#include <memory>

#include "uitoolkit/ContainerUI.h"
#include "uitoolkit/MarkupBuilder.h"

namespace {

std::unique_ptr<SkinUI::CContainerUI> Build(const std::string& markup, SkinUI::RECT place)
{
    SkinUI::CMarkupBuilder builder;
    auto* root = builder.CreateFromBytes(markup, nullptr, nullptr);
    // Null when parsing fails or the root does not answer the Container interface.
    auto* container = root == nullptr ? nullptr : static_cast<SkinUI::CContainerUI*>(root->GetInterface(L"Container"));
    if (container != nullptr) {
        container->SetPos(place, false);
    }
    return std::unique_ptr<SkinUI::CContainerUI>(container);
}

struct ElasticCase {
    const char* markup;
    int expected[3][2];  // top and bottom of each child
};

TEST(LayoutTest, ElasticChildrenShareWhatFixedOnesLeave)
{
    // Case 1: 100-30 = 70 is split 35 and 35. Case 2: two 10-pixel gaps leave 50, so 25 each. Case
    // 3: 100/3 = 33, and the last child ends at 100. Case 4: the fixed children overrun 100, so
    // the elastic child gets zero height and the last child runs on to 240.
    const ElasticCase cases[] = {
        {"<VerticalLayout><Control height=\"30\"/><Control/><Control/></VerticalLayout>", {{0, 30}, {30, 65}, {65, 100}}},
        {"<VerticalLayout childpadding=\"10\"><Control height=\"30\"/><Control/><Control/></VerticalLayout>",
         {{0, 30}, {40, 65}, {75, 100}}},
        {"<VerticalLayout><Control/><Control/><Control/></VerticalLayout>", {{0, 33}, {33, 66}, {66, 100}}},
        {"<VerticalLayout inset=\"0,10,0,0\"><Control padding=\"0,5,0,5\" height=\"20\"/><Control/><Control height=\"200\"/></VerticalLayout>",
         {{15, 40}, {40, 40}, {40, 240}}},
    };
    for (const auto& layoutCase : cases) {
        const auto layout = Build(layoutCase.markup, {0, 0, 50, 100});
        ASSERT_NE(layout, nullptr) << layoutCase.markup;
        for (int i = 0; i < 3; ++i) {
            const auto& rect = layout->GetItemAt(i)->GetPos();
            EXPECT_EQ(rect.top, layoutCase.expected[i][0]) << layoutCase.markup << " child " << i;
            EXPECT_EQ(rect.bottom, layoutCase.expected[i][1]) << layoutCase.markup << " child " << i;
            // Along the cross axis each child fills the container's 50-pixel width.
            EXPECT_EQ(rect.Width(), 50) << layoutCase.markup;
        }
    }
}

TEST(LayoutTest, HorizontalLayoutIsTheSameAlongTheOtherAxis)
{
    // The 100-pixel width leaves 100-30-20 = 50, so the two elastic children get 25 each (50-75,
    // 85-110). A fixed height of 7 on the last child fixes only its cross size.
    const auto layout = Build(
        "<HorizontalLayout childpadding=\"10\"><Control width=\"30\"/><Control/><Control height=\"7\"/></HorizontalLayout>",
        {10, 20, 110, 60});
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetItemAt(0)->GetPos().left, 10);
    EXPECT_EQ(layout->GetItemAt(0)->GetPos().right, 40);
    EXPECT_EQ(layout->GetItemAt(1)->GetPos().left, 50);
    EXPECT_EQ(layout->GetItemAt(1)->GetPos().right, 75);
    EXPECT_EQ(layout->GetItemAt(2)->GetPos().left, 85);
    EXPECT_EQ(layout->GetItemAt(2)->GetPos().right, 110);
    EXPECT_EQ(layout->GetItemAt(2)->GetPos().Height(), 7);
}

TEST(LayoutTest, FloatingChildSitsAtItsOffsetOutsideTheFlow)
{
    // The button's pos is an offset inside its row. The row itself is elastic, so it takes 355-30
    // = 325.
    const auto layout = Build(
        "<VerticalLayout><HorizontalLayout><Button float=\"true\" pos=\"104,235,0,0\" width=\"332\" height=\"57\"/>"
        "</HorizontalLayout><HorizontalLayout height=\"30\"/></VerticalLayout>",
        {0, 0, 540, 355});
    ASSERT_NE(layout, nullptr);
    auto* row = static_cast<SkinUI::CContainerUI*>(layout->GetItemAt(0)->GetInterface(L"Container"));
    const auto& button = row->GetItemAt(0)->GetPos();
    EXPECT_EQ(button.left, 104);
    EXPECT_EQ(button.top, 235);
    // 104+332 = 436 and 235+57 = 292.
    EXPECT_EQ(button.right, 436);
    EXPECT_EQ(button.bottom, 292);
    // The floating button takes no part in the row's layout, so the row's height comes only from
    // the 30-pixel sibling below it.
    EXPECT_EQ(row->GetPos().bottom, 325);
    EXPECT_EQ(layout->GetItemAt(1)->GetPos().top, 325);
}

TEST(LayoutTest, HiddenChildTakesNoSpace)
{
    // The hidden 80-pixel child is not subtracted, so the elastic child takes 435-30 = 405.
    const auto layout = Build(
        "<VerticalLayout><Control/><Control height=\"80\" visible=\"false\"/><Control height=\"30\"/></VerticalLayout>",
        {0, 0, 540, 435});
    ASSERT_NE(layout, nullptr);
    EXPECT_EQ(layout->GetItemAt(0)->GetPos().bottom, 405);
    EXPECT_EQ(layout->GetItemAt(2)->GetPos().top, 405);
}

}  // namespace
