#pragma once

#include "uitoolkit/ContainerUI.h"

namespace SkinUI {

// Lays children out one after another along an axis, for the vertical and the horizontal
// layout. Fixed children keep their size (clamped to their minimum and maximum); the space
// left is shared equally among elastic children (size 0), the last elastic child taking the
// rounding remainder; "childpadding" separates neighbours.
void ArrangeBox(CContainerUI& box, std::vector<CControlUI*>& items, RECT inner, int childPadding, bool vertical);

}  // namespace SkinUI
