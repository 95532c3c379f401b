#include "ContactSheet.h"

#include <algorithm>
#include <map>
#include <stdexcept>
#include <string>

#include "CairoHandles.h"
#include "Canvas.h"
#include "Colour.h"
#include "Shapes.h"
#include "SkinImages.h"
#include "TextPainter.h"

namespace skingen {
namespace {

constexpr int kSheetWidth = 1200;
constexpr int kMargin = 20;
constexpr Colour kSheetColour = Colour::Rgb(0xd5dae1);

class SkinImageSet
{
public:
    explicit SkinImageSet(const std::filesystem::path& directory)
    {
        for (const SkinImage& entry : SkinImages()) {
            const std::filesystem::path file = directory / entry.name;
            OwnedSurface image = LoadPng(file);
            if (!image) {
                throw std::runtime_error("cannot read " + file.string());
            }
            images.emplace(entry.name, std::move(image));
        }
    }

    cairo_surface_t* operator[](const std::string& name) const { return images.at(name).get(); }

private:
    std::map<std::string, OwnedSurface> images;
};

Box WholeImage(cairo_surface_t* image)
{
    return {0, 0, double(cairo_image_surface_get_width(image)), double(cairo_image_surface_get_height(image))};
}

// Draws the source part of an image stretched into the destination, as the toolkit would.
void DrawPart(cairo_t* cr, cairo_surface_t* image, const Box& source, const Box& dest)
{
    if (source.width <= 0 || source.height <= 0 || dest.width <= 0 || dest.height <= 0) {
        return;
    }
    cairo_save(cr);
    cairo_rectangle(cr, dest.x, dest.y, dest.width, dest.height);
    cairo_clip(cr);
    cairo_translate(cr, dest.x, dest.y);
    cairo_scale(cr, dest.width / source.width, dest.height / source.height);
    cairo_set_source_surface(cr, image, -source.x, -source.y);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_paint(cr);
    cairo_restore(cr);
}

void DrawAt(cairo_t* cr, cairo_surface_t* image, double x, double y)
{
    const Box whole = WholeImage(image);
    DrawPart(cr, image, whole, {x, y, whole.width, whole.height});
}

// Nine-grid: corners at their size, edges stretched along, the centre stretched both ways.
struct Borders
{
    double left = 0;
    double top = 0;
    double right = 0;
    double bottom = 0;
};

void DrawNineGrid(cairo_t* cr, cairo_surface_t* image, const Borders& borders, const Box& dest)
{
    const Box whole = WholeImage(image);
    const auto [left, top, right, bottom] = borders;
    const double sourceX[] = {0, left, whole.width - right};
    const double sourceW[] = {left, whole.width - left - right, right};
    const double sourceY[] = {0, top, whole.height - bottom};
    const double sourceH[] = {top, whole.height - top - bottom, bottom};
    const double destX[] = {dest.x, dest.x + left, dest.x + dest.width - right};
    const double destW[] = {left, dest.width - left - right, right};
    const double destY[] = {dest.y, dest.y + top, dest.y + dest.height - bottom};
    const double destH[] = {top, dest.height - top - bottom, bottom};
    for (int row = 0; row < 3; ++row) {
        for (int column = 0; column < 3; ++column) {
            DrawPart(cr, image, {sourceX[column], sourceY[row], sourceW[column], sourceH[row]},
                     {destX[column], destY[row], destW[column], destH[row]});
        }
    }
}

TextStyle Style(double pixelSize, const Colour& colour)
{
    TextStyle style;
    style.pixelSize = pixelSize;
    style.colour = colour;
    return style;
}

void FillBox(cairo_t* cr, const Box& box, const Colour& colour)
{
    SetSource(cr, colour);
    cairo_rectangle(cr, box.x, box.y, box.width, box.height);
    cairo_fill(cr);
}

void DrawWindowShadow(cairo_t* cr, const SkinImageSet& images, const Box& window)
{
    DrawNineGrid(cr, images["shadow.png"], Borders{5, 4, 5, 6},
                 {window.x - 5, window.y - 4, window.width + 10, window.height + 10});
}

struct WelcomeLook
{
    bool panelOpen = false;
};

// The installer window's welcome page; with the panel open, the pointer states are shown too.
void DrawWelcomePage(cairo_t* cr, const SkinImageSet& images, double x, double y, const WelcomeLook& look)
{
    const double height = look.panelOpen ? 435 : 355;
    const Box window{x, y, 540, height};
    DrawWindowShadow(cr, images, window);
    FillBox(cr, window, palette::kWhite);
    DrawPart(cr, images["bg1.png"], WholeImage(images["bg1.png"]), {x, y, 540, 313});
    DrawAt(cr, images[look.panelOpen ? "install_btn_hover.png" : "install_btn_nor.png"], x + 104, y + 235);

    if (look.panelOpen) {
        const double panelY = y + 325;
        DrawNineGrid(cr, images["input.png"], Borders{3, 3, 3, 3}, {x + 16, panelY + 5, 421, 29});
        DrawLeftText(cr, Style(12, Colour::Rgb(0x000000)), "C:\\Program Files\\TovikVarnel", {x + 22, panelY + 8, 400, 23});
        DrawAt(cr, images["select_dir_1.png"], x + 436, panelY + 5);
        DrawLeftText(cr, Style(12, palette::kText), "所需空间：150MB    可用空间：20.4GB", {x + 16, panelY + 48, 400, 18});
    }

    const double rowY = y + height - 30;
    DrawPart(cr, images["02.png"], {0, 0, 14, 14}, {x + 16, rowY + 2, 14, 14});
    DrawLeftText(cr, Style(12, palette::kText), "阅读并同意", {x + 36, rowY + 2, 62, 14});
    DrawPart(cr, images[look.panelOpen ? "btn_agreement_002.png" : "btn_agreement_000.png"], {24, 0, 72, 11},
             {x + 102, rowY + 4, 72, 11});
    DrawPart(cr, images[look.panelOpen ? "icon_up.png" : "icon_down.png"], {0, 0, 15, 15}, {x + 444, rowY + 2, 15, 15});
    DrawLeftText(cr, Style(12, palette::kLink), "自定义选项", {x + 464, rowY + 2, 57, 15});

    DrawAt(cr, images[look.panelOpen ? "btn_min001.png" : "btn_min000.png"], x + 487, y);
    DrawAt(cr, images[look.panelOpen ? "btn_close001.png" : "btn_close000.png"], x + 514, y);
}

// The progress page of a window shrunk by 36 pixels, the download at 62 %.
void DrawProgressPage(cairo_t* cr, const SkinImageSet& images, double x, double y)
{
    constexpr double height = 319;
    constexpr int pos = 310;
    const Box window{x, y, 540, height};
    DrawWindowShadow(cr, images, window);
    FillBox(cr, window, palette::kWhite);
    DrawPart(cr, images["bg1.png"], WholeImage(images["bg1.png"]), {x, y, 540, 313});
    DrawAt(cr, images["btn_min000.png"], x + 487, y);
    DrawAt(cr, images["btn_close000.png"], x + 514, y);

    const Box bubble{x + pos - 14, y + height - 34, 28, 24};
    DrawAt(cr, images["progress.png"], bubble.x, bubble.y);
    DrawCentredText(cr, Style(11, palette::kWhite), "62%", {bubble.x, bubble.y - 3, 28, 24});
    DrawPart(cr, images["progress_fore.png"], {0, 10, 470, 6}, {x, y + height - 6, double(pos), 6});
}

void DrawMessageBox(cairo_t* cr, const SkinImageSet& images, double x, double y)
{
    const Box window{x, y, 280, 115};
    DrawWindowShadow(cr, images, window);
    FillBox(cr, window, palette::kWhite);
    FillBox(cr, {x, y, 280, 30}, palette::kNavy);
    DrawLeftText(cr, Style(12, palette::kWhite), "退出安装", {x + 5, y + 5, 253, 22});
    DrawAt(cr, images["btn_close000.png"], x + 255, y);

    cairo_surface_t* icon = images["common_tip_icon.png"];
    const Box iconBox = WholeImage(icon);
    DrawAt(cr, icon, x + 20 + (29 - iconBox.width) / 2, y + 42 + (29 - iconBox.height) / 2);
    DrawLeftText(cr, Style(12, Colour::Rgb(0x000000)), "是否退出安装？", {x + 59, y + 46, 180, 25});

    const Borders corners{3, 3, 3, 3};
    DrawNineGrid(cr, images["btn_public_0.png"], corners, {x + 140, y + 81, 60, 25});
    DrawCentredText(cr, Style(12, palette::kWhite), "确定", {x + 140, y + 81, 60, 25});
    DrawNineGrid(cr, images["btn_public_1.png"], corners, {x + 210, y + 81, 60, 25});
    DrawCentredText(cr, Style(12, palette::kWhite), "取消", {x + 210, y + 81, 60, 25});
}

void DrawCheckerboard(cairo_t* cr, const Box& box)
{
    FillBox(cr, box, Colour::Rgb(0x9ea6b0));
    constexpr int cell = 6;
    SetSource(cr, Colour::Rgb(0x8c949f));
    for (int row = 0; row * cell < box.height; ++row) {
        for (int column = row % 2; column * cell < box.width; column += 2) {
            cairo_rectangle(cr, box.x + column * cell, box.y + row * cell, std::min<double>(cell, box.width - column * cell),
                            std::min<double>(cell, box.height - row * cell));
        }
    }
    cairo_fill(cr);
}

// Small images are also shown enlarged, where a stray pixel would be visible.
double Zoom(const Box& image)
{
    return std::max(image.width, image.height) <= 32 ? 3 : 1;
}

// Lays the images out in rows; returns the bottom of the last row.
double DrawImageTiles(cairo_t* cr, const SkinImageSet& images, double top, bool draw)
{
    constexpr double labelHeight = 30;
    constexpr double gap = 16;
    double x = kMargin;
    double y = top;
    double rowHeight = 0;
    for (const SkinImage& entry : SkinImages()) {
        cairo_surface_t* image = images[entry.name];
        const Box whole = WholeImage(image);
        const double zoom = Zoom(whole);
        const double tileWidth = std::max(whole.width * zoom, 200.0);
        const double tileHeight = whole.height * zoom + labelHeight;
        if (x + tileWidth > kSheetWidth - kMargin) {
            x = kMargin;
            y += rowHeight + gap;
            rowHeight = 0;
        }
        if (draw) {
            const Box area{x, y, whole.width * zoom, whole.height * zoom};
            DrawCheckerboard(cr, area);
            cairo_save(cr);
            cairo_rectangle(cr, area.x, area.y, area.width, area.height);
            cairo_clip(cr);
            cairo_translate(cr, area.x, area.y);
            cairo_scale(cr, zoom, zoom);
            cairo_set_source_surface(cr, image, 0, 0);
            cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_NEAREST);
            cairo_paint(cr);
            cairo_restore(cr);
            const std::string label = entry.name + "  " + std::to_string(entry.width) + "×" + std::to_string(entry.height);
            DrawLeftText(cr, Style(12, palette::kText), label, {x, area.y + area.height + 4, tileWidth, 18});
        }
        x += tileWidth + gap;
        rowHeight = std::max(rowHeight, tileHeight);
    }
    return y + rowHeight;
}

}  // namespace

void WriteContactSheet(const std::filesystem::path& skinDirectory, const std::filesystem::path& output)
{
    const SkinImageSet images(skinDirectory);
    constexpr double mockTop = kMargin + 10;
    constexpr double secondRowTop = mockTop + 435 + 40;
    constexpr double tilesTop = secondRowTop + 319 + 40;
    const double bottom = DrawImageTiles(nullptr, images, tilesTop, false) + kMargin;

    Canvas sheet(kSheetWidth, static_cast<int>(bottom));
    cairo_t* cr = sheet.Context();
    SetSource(cr, kSheetColour);
    cairo_paint(cr);
    DrawWelcomePage(cr, images, kMargin + 10, mockTop, {.panelOpen = false});
    DrawWelcomePage(cr, images, kMargin + 590, mockTop, {.panelOpen = true});
    DrawProgressPage(cr, images, kMargin + 10, secondRowTop);
    DrawMessageBox(cr, images, kMargin + 590, secondRowTop);
    DrawImageTiles(cr, images, tilesTop, true);
    sheet.WritePng(output);
}

}  // namespace skingen
