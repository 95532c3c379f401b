/*
 * Gives a label a value within a range and paints its fore image over the part the value covers.
 * The setters store a value and invalidate. SetAttribute maps markup attributes onto them.
 * PaintStatusImage works out the covered rectangle at paint time from the current min, max and
 * value.
 */
#include "uitoolkit/ProgressUI.h"

#include "uitoolkit/ImageDescription.h"
#include "uitoolkit/PaintManagerUI.h"
#include "uitoolkit/RenderEngine.h"

namespace SkinUI {

std::wstring CProgressUI::GetClass() const
{
    return L"ProgressUI";
}

void* CProgressUI::GetInterface(std::wstring_view name)
{
    return name == L"Progress" ? this : CLabelUI::GetInterface(name);
}

void CProgressUI::SetMinValue(int value)
{
    min_ = value;
    Invalidate();
}

void CProgressUI::SetMaxValue(int value)
{
    max_ = value;
    Invalidate();
}

void CProgressUI::SetValue(int value)
{
    if (value == value_ || value < min_ || value > max_) {
        return;
    }
    value_ = value;
    Invalidate();
}

void CProgressUI::SetForeImage(const std::wstring& description)
{
    foreImage_ = description;
    Invalidate();
}

void CProgressUI::PaintStatusImage(cairo_t* context)
{
    // With no manager nothing can be loaded, and a range of zero or less would divide by zero or
    // below, so nothing is drawn.
    if (manager_ == nullptr || foreImage_.empty() || max_ <= min_) {
        return;
    }
    ImageDescription description = ParseImageDescription(foreImage_);
    cairo_surface_t* image = manager_->GetImage(description.file);
    if (image == nullptr) {
        return;
    }
    // For example, min 0, max 100 and value 25 on a 200x20 control give share 0.25, so
    // covered.right is 50. Vertically the cover grows up from the bottom.
    const double share = static_cast<double>(value_ - min_) / (max_ - min_);
    RECT covered{0, 0, rect_.Width(), rect_.Height()};
    if (horizontal_) {
        covered.right = static_cast<int>(rect_.Width() * share);
    } else {
        covered.top = rect_.Height() - static_cast<int>(rect_.Height() * share);
    }
    description.dest = covered;
    // Without stretching, the source is cut in the same proportion as the cover, so the image is
    // revealed rather than squeezed. For example, a 400-wide image with 50 of 200 covered takes
    // source width 50*400/200 = 100.
    if (!stretchFore_) {
        const SIZE size = CRenderEngine::ImageSize(image);
        const int width = size.cx;
        const int height = size.cy;
        description.source = horizontal_ ? RECT{0, 0, covered.right * width / std::max(1, rect_.Width()), height}
                                         : RECT{0, covered.top * height / std::max(1, rect_.Height()), width, height};
    }
    CRenderEngine::DrawImage(context, image, rect_, description);
}

void CProgressUI::SetAttribute(const std::wstring& name, const std::wstring& value)
{
    // wcstol gives 0 for text that is not a number. Attributes apply in markup order, so a "value"
    // outside the range set so far is dropped by SetValue.
    const auto number = [&] { return static_cast<int>(std::wcstol(value.c_str(), nullptr, 10)); };
    if (name == L"foreimage") {
        SetForeImage(value);
    } else if (name == L"hor") {
        horizontal_ = ParseBool(value);
    } else if (name == L"min") {
        SetMinValue(number());
    } else if (name == L"max") {
        SetMaxValue(number());
    } else if (name == L"value") {
        SetValue(number());
    } else if (name == L"isstretchfore") {
        stretchFore_ = ParseBool(value);
    } else {
        CLabelUI::SetAttribute(name, value);
    }
}

}  // namespace SkinUI
