/*
 * Builds the skin's image table once and supplies the @2x naming and the list of images kept out
 * on purpose. Each entry pairs a file name and size with a three-argument painter; painters that
 * take a state or flag get it bound in with std::bind. The table's order is the order in which
 * images are painted and checked.
 */
#include "SkinImages.h"

#include "Painters.h"

namespace skingen {
namespace {

using namespace std::placeholders;

SkinImage ButtonImage(std::string name, int width, int height,
                      void (*painter)(cairo_t*, int, int, ButtonState), ButtonState state)
{
    // Binds the state as the painter's fourth argument, leaving cr, width and height to be passed
    // at paint time.
    return {std::move(name), width, height, std::bind(painter, _1, _2, _3, state)};
}

// These sizes are what CheckSkinDirectory compares the files against, so changing one needs the
// files painted again.
std::vector<SkinImage> MakeTable()
{
    constexpr auto normal = ButtonState::Normal;
    constexpr auto hover = ButtonState::Hover;
    constexpr auto pushed = ButtonState::Pushed;
    // Caption buttons, the install button and the browse button are drawn at their own size;
    // the dialog button and the input field are nine-grids with 3-pixel corners; the progress
    // bar images give up only their strip in rows 10 to 15.
    return {
        {"01.png", 14, 14, std::bind(PaintCheckBox, _1, _2, _3, false)},
        {"02.png", 14, 14, std::bind(PaintCheckBox, _1, _2, _3, true)},
        {"bg1.png", 540, 313, PaintWelcomeBackground},
        ButtonImage("btn_agreement_000.png", 96, 11, PaintAgreementLink, normal),
        ButtonImage("btn_agreement_002.png", 96, 11, PaintAgreementLink, hover),
        ButtonImage("btn_close000.png", 25, 23, PaintCloseButton, normal),
        ButtonImage("btn_close001.png", 25, 23, PaintCloseButton, hover),
        ButtonImage("btn_close002.png", 25, 23, PaintCloseButton, pushed),
        ButtonImage("btn_min000.png", 25, 23, PaintMinimiseButton, normal),
        ButtonImage("btn_min001.png", 25, 23, PaintMinimiseButton, hover),
        ButtonImage("btn_min002.png", 25, 23, PaintMinimiseButton, pushed),
        ButtonImage("btn_public_0.png", 16, 16, PaintDialogButton, normal),
        ButtonImage("btn_public_1.png", 16, 16, PaintDialogButton, hover),
        ButtonImage("btn_public_2.png", 16, 16, PaintDialogButton, pushed),
        {"common_tip_icon.png", 24, 24, PaintTipIcon},
        {"icon_down.png", 15, 15, std::bind(PaintPanelArrow, _1, _2, _3, false)},
        {"icon_up.png", 15, 15, std::bind(PaintPanelArrow, _1, _2, _3, true)},
        {"input.png", 16, 16, PaintInputBox},
        ButtonImage("install_btn_hover.png", 332, 57, PaintInstallButton, hover),
        ButtonImage("install_btn_nor.png", 332, 57, PaintInstallButton, normal),
        ButtonImage("install_btn_push.png", 332, 57, PaintInstallButton, pushed),
        {"progress.png", 28, 24, PaintProgressBubble},
        {"progress_bk.png", 470, 16, PaintProgressTrack},
        {"progress_fore.png", 470, 16, PaintProgressBar},
        ButtonImage("select_dir_0.png", 84, 29, PaintBrowseButton, normal),
        ButtonImage("select_dir_1.png", 84, 29, PaintBrowseButton, hover),
        {"shadow.png", 20, 20, PaintWindowShadow},
        {"icon.png", 48, 48, PaintWindowIcon},
    };
}

}  // namespace

const std::vector<SkinImage>& SkinImages()
{
    // A function-local static is built on the first call, once even under concurrent first calls,
    // and the reference stays valid for the rest of the program.
    static const std::vector<SkinImage> table = MakeTable();
    return table;
}

std::string HiDpiName(const std::string& name)
{
    const auto dot = name.rfind('.');
    return name.substr(0, dot) + "@2x" + name.substr(dot);
}

const std::vector<std::string>& AbsentImages()
{
    // Each name here is skipped by the description check and reported if it is found in the
    // directory.
    static const std::vector<std::string> names = {"logo.png", "ad00.png"};
    return names;
}

}  // namespace skingen
