#pragma once

#include "uitoolkit/LabelUI.h"

namespace SkinUI {

// A label with a value between "min" (0) and "max" (100), drawn as "foreimage" over the part
// of its length the value covers (horizontal and stretched unless "hor" or "isstretchfore"
// say otherwise). A value equal to the current one or outside the range is ignored.
class CProgressUI : public CLabelUI {
public:
    std::wstring GetClass() const override;
    void* GetInterface(std::wstring_view name) override;

    int GetMinValue() const { return min_; }
    int GetMaxValue() const { return max_; }
    void SetMinValue(int value);
    void SetMaxValue(int value);
    int GetValue() const { return value_; }
    void SetValue(int value);
    void SetForeImage(const std::wstring& description);

    void PaintStatusImage(cairo_t* context) override;
    void SetAttribute(const std::wstring& name, const std::wstring& value) override;

private:
    int min_ = 0;
    int max_ = 100;
    int value_ = 0;
    bool horizontal_ = true;
    bool stretchFore_ = true;
    std::wstring foreImage_;
};

}  // namespace SkinUI
