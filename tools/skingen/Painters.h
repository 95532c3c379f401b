// The painters of the skin's images. Each one paints a whole image onto a transparent canvas
// of the size the skin table gives it (SkinImages.cpp). Stateless; single-threaded.
#pragma once

#include <cairo.h>

namespace skingen {

enum class ButtonState { Normal, Hover, Pushed };

// The progress strip the program cuts out of the bar images: rows 10 to 15.
inline constexpr int kProgressStripTop = 10;
inline constexpr int kProgressStripHeight = 6;

// Backgrounds.
void PaintWelcomeBackground(cairo_t* cr, int width, int height);
void PaintWindowShadow(cairo_t* cr, int width, int height);

// Buttons.
void PaintInstallButton(cairo_t* cr, int width, int height, ButtonState state);
void PaintDialogButton(cairo_t* cr, int width, int height, ButtonState state);
void PaintBrowseButton(cairo_t* cr, int width, int height, ButtonState state);
void PaintAgreementLink(cairo_t* cr, int width, int height, ButtonState state);
void PaintCloseButton(cairo_t* cr, int width, int height, ButtonState state);
void PaintMinimiseButton(cairo_t* cr, int width, int height, ButtonState state);

// Small controls and icons.
void PaintCheckBox(cairo_t* cr, int width, int height, bool checked);
void PaintInputBox(cairo_t* cr, int width, int height);
void PaintTipIcon(cairo_t* cr, int width, int height);
void PaintPanelArrow(cairo_t* cr, int width, int height, bool pointsUp);
void PaintWindowIcon(cairo_t* cr, int width, int height);

// Progress display.
void PaintProgressBubble(cairo_t* cr, int width, int height);
void PaintProgressTrack(cairo_t* cr, int width, int height);
void PaintProgressBar(cairo_t* cr, int width, int height);

}  // namespace skingen
