// vnmini-skingen SKIN_DIR                        paints every image of the skin into SKIN_DIR
// vnmini-skingen --check SKIN_DIR                checks SKIN_DIR against the image table
// vnmini-skingen --contact-sheet SKIN_DIR OUT    writes an overview of SKIN_DIR's images to OUT
// Exits 0 on success, 1 on a failure or a failed check, 2 on a usage error.
#include <exception>
#include <filesystem>
#include <iostream>
#include <string_view>

#include "Canvas.h"
#include "ContactSheet.h"
#include "SkinCheck.h"
#include "SkinImages.h"

namespace {

constexpr int kExitFailure = 1;
constexpr int kExitUsage = 2;

void PaintAll(const std::filesystem::path& directory)
{
    std::filesystem::create_directories(directory);
    for (const skingen::SkinImage& image : skingen::SkinImages()) {
        skingen::Canvas canvas(image.width, image.height);
        image.paint(canvas.Context(), image.width, image.height);
        canvas.WritePng(directory / image.name);
        // The same drawing at twice the size: painters work in the image's own units.
        constexpr int factor = skingen::kHiDpiFactor;
        skingen::Canvas sharp(image.width * factor, image.height * factor);
        cairo_scale(sharp.Context(), factor, factor);
        image.paint(sharp.Context(), image.width, image.height);
        sharp.WritePng(directory / skingen::HiDpiName(image.name));
        std::cout << image.name << ' ' << image.width << 'x' << image.height << " and @2x\n";
    }
}

int Check(const std::filesystem::path& directory)
{
    const auto problems = skingen::CheckSkinDirectory(directory);
    for (const std::string& problem : problems) {
        std::cerr << problem << '\n';
    }
    return problems.empty() ? 0 : kExitFailure;
}

int Usage()
{
    std::cerr << "usage: vnmini-skingen SKIN_DIR\n"
                 "       vnmini-skingen --check SKIN_DIR\n"
                 "       vnmini-skingen --contact-sheet SKIN_DIR OUTPUT.png\n";
    return kExitUsage;
}

}  // namespace

int main(int argc, char** argv)
{
    try {
        if (argc == 2 && !std::string_view(argv[1]).starts_with("--")) {
            PaintAll(argv[1]);
            return 0;
        }
        if (argc == 3 && std::string_view(argv[1]) == "--check") {
            return Check(argv[2]);
        }
        if (argc == 4 && std::string_view(argv[1]) == "--contact-sheet") {
            skingen::WriteContactSheet(argv[2], argv[3]);
            return 0;
        }
        return Usage();
    } catch (const std::exception& error) {
        std::cerr << "vnmini-skingen: " << error.what() << '\n';
        return kExitFailure;
    }
}
