/*
 * Places a box's children along one axis in two passes. The first pass sums what the flow children
 * need on the main axis: their clamped fixed length, their main-axis padding and the gaps between
 * them. It also counts the elastic children. The second pass walks the children again with a
 * cursor, giving each elastic child an equal share of the space left and the last one the
 * remainder. Floating children take no part in the sums and sit at their offset from the box's
 * corner; Axis folds the vertical and horizontal cases into one code path.
 */
#include "uitoolkit/BoxLayout.h"

#include <algorithm>

namespace SkinUI {

namespace {

// The two axes of a box: "main" runs along the flow, "cross" across it.
struct Axis {
    // True maps the main axis to y (top, bottom, heights); false maps it to x.
    bool vertical;

    int Fixed(CControlUI* item) const { return vertical ? item->GetFixedHeight() : item->GetFixedWidth(); }
    int CrossFixed(CControlUI* item) const { return vertical ? item->GetFixedWidth() : item->GetFixedHeight(); }
    int Min(CControlUI* item) const { return vertical ? item->GetMinHeight() : item->GetMinWidth(); }
    int Max(CControlUI* item) const { return vertical ? item->GetMaxHeight() : item->GetMaxWidth(); }
    int CrossMin(CControlUI* item) const { return vertical ? item->GetMinWidth() : item->GetMinHeight(); }
    int CrossMax(CControlUI* item) const { return vertical ? item->GetMaxWidth() : item->GetMaxHeight(); }
    int Lead(const RECT& r) const { return vertical ? r.top : r.left; }
    int Trail(const RECT& r) const { return vertical ? r.bottom : r.right; }
    int CrossLead(const RECT& r) const { return vertical ? r.left : r.top; }
    int CrossTrail(const RECT& r) const { return vertical ? r.right : r.bottom; }
    int Length(const RECT& r) const { return Trail(r) - Lead(r); }
    int CrossLength(const RECT& r) const { return CrossTrail(r) - CrossLead(r); }
    // Builds a RECT from main and cross coordinates, putting them back in left, top, right, bottom
    // order for either axis.
    RECT Make(int lead, int trail, int crossLead, int crossTrail) const
    {
        return vertical ? RECT{crossLead, lead, crossTrail, trail} : RECT{lead, crossLead, trail, crossTrail};
    }
};

}  // namespace

void ArrangeBox(CContainerUI& box, std::vector<CControlUI*>& items, RECT inner, int childPadding, bool vertical)
{
    const Axis axis{vertical};
    int fixedSum = 0;
    int elasticCount = 0;
    int flowCount = 0;
    for (CControlUI* item : items) {
        // Hidden and floating children get no main-axis space, so they count toward neither
        // fixedSum nor flowCount.
        if (!item->IsVisible() || item->IsFloat()) {
            continue;
        }
        ++flowCount;
        const RECT padding = item->GetPadding();
        // Main-axis padding is reserved even for elastic children, so their share is measured
        // without it.
        fixedSum += axis.Lead(padding) + axis.Trail(padding);
        const int fixed = axis.Fixed(item);
        // A fixed length of 0 marks the child elastic; its length is decided in the second pass.
        if (fixed == 0) {
            ++elasticCount;
            continue;
        }
        // The upper bound is raised to at least the minimum, so std::clamp never gets an inverted
        // range and a maximum below the minimum yields the minimum.
        fixedSum += std::clamp(fixed, axis.Min(item), std::max(axis.Min(item), axis.Max(item)));
    }
    // Gaps go only between flow children: three of them with childpadding 4 add 8.
    if (flowCount > 1) {
        fixedSum += childPadding * (flowCount - 1);
    }
    const int available = axis.Length(inner);
    // Example: 300 available, fixedSum 100 and three elastic children give a share of 66 and
    // elasticLeft 200, so the last gets 200 - 66 - 66 = 68. If fixed children overflow, share and
    // remainder are both 0.
    const int elasticShare = elasticCount > 0 ? std::max(0, (available - fixedSum) / elasticCount) : 0;
    int elasticLeft = std::max(0, available - fixedSum);
    int elasticSeen = 0;

    // This pass must skip and count the same children as the first, or the last elastic child is
    // not recognised and the remainder goes unused.
    int cursor = axis.Lead(inner);
    for (CControlUI* item : items) {
        if (!item->IsVisible()) {
            continue;
        }
        // Floating children are placed at the box's corner plus their fixed offset, with their
        // fixed size, and do not move the cursor.
        if (item->IsFloat()) {
            const SIZE offset = item->GetFixedXY();
            const RECT& boxRect = box.GetPos();
            item->SetPos({boxRect.left + offset.cx, boxRect.top + offset.cy,
                          boxRect.left + offset.cx + item->GetFixedWidth(),
                          boxRect.top + offset.cy + item->GetFixedHeight()},
                         false);
            continue;
        }
        const RECT padding = item->GetPadding();
        int length = axis.Fixed(item);
        if (length == 0) {
            ++elasticSeen;
            // The last elastic child takes whatever is left, absorbing the integer-division
            // remainder; elastic lengths are not clamped to the child's minimum or maximum.
            length = elasticSeen == elasticCount ? elasticLeft : elasticShare;
            elasticLeft -= length;
        } else {
            length = std::clamp(length, axis.Min(item), std::max(axis.Min(item), axis.Max(item)));
        }
        int cross = axis.CrossFixed(item);
        // A cross size of 0 stretches the child across the inner rectangle less its cross-axis
        // padding, before the clamp.
        if (cross == 0) {
            cross = axis.CrossLength(inner) - axis.CrossLead(padding) - axis.CrossTrail(padding);
        }
        cross = std::clamp(cross, axis.CrossMin(item), std::max(axis.CrossMin(item), axis.CrossMax(item)));
        const int lead = cursor + axis.Lead(padding);
        const int crossLead = axis.CrossLead(inner) + axis.CrossLead(padding);
        item->SetPos(axis.Make(lead, lead + length + axis.Trail(padding), crossLead, crossLead + cross), false);
        // The cursor steps past the child, both paddings and one childpadding gap; the gap after
        // the last child falls outside every child.
        cursor += length + axis.Lead(padding) + axis.Trail(padding) + childPadding;
    }
}

}  // namespace SkinUI
