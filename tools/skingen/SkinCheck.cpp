/*
 * Checks a skin directory and collects one text line per problem instead of stopping at the first.
 * CheckSkinDirectory runs its passes in a fixed order: both markups exist, each table image and
 * its @2x twin have the expected size, nothing else lies in the directory, and each image
 * description names a readable image with its source inside it. Images are measured by loading
 * them as PNG surfaces.
 */
#include "SkinCheck.h"

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <optional>
#include <regex>
#include <set>

#include "CairoHandles.h"
#include "SkinImages.h"

namespace skingen {
namespace {

const std::vector<std::string> kMarkups = {"InstallPackages.xml", "MessageBox.xml"};

// Image descriptions the installer builds in code rather than reading from a markup.
const std::vector<std::string> kCodeDescriptions = {
    "file='ad00.png'",
    "file='icon_up.png' dest='0,0,15,15'",
    "file='icon_down.png' dest='0,0,15,15'",
    " file='progress_fore.png' source='0,10,470,16'  dest='0,0,%d,6' ",
};

struct ImageSize
{
    int width = 0;
    int height = 0;
};

std::optional<ImageSize> ReadSize(const std::filesystem::path& file)
{
    const OwnedSurface surface = LoadPng(file);
    // An empty handle means the file is missing or could not be decoded; both are reported the
    // same way.
    if (!surface) {
        return std::nullopt;
    }
    return ImageSize{cairo_image_surface_get_width(surface.get()), cairo_image_surface_get_height(surface.get())};
}

void CheckImage(const std::filesystem::path& directory, const std::string& name, ImageSize expected,
                std::vector<std::string>& problems)
{
    const std::optional<ImageSize> size = ReadSize(directory / name);
    if (!size) {
        problems.push_back(name + ": missing or not a readable PNG");
    } else if (size->width != expected.width || size->height != expected.height) {
        problems.push_back(name + ": " + std::to_string(size->width) + "x" + std::to_string(size->height) +
                           ", expected " + std::to_string(expected.width) + "x" + std::to_string(expected.height));
    }
}

void CheckTable(const std::filesystem::path& directory, std::vector<std::string>& problems)
{
    for (const SkinImage& image : SkinImages()) {
        CheckImage(directory, image.name, {image.width, image.height}, problems);
        CheckImage(directory, HiDpiName(image.name), {image.width * kHiDpiFactor, image.height * kHiDpiFactor},
                   problems);
    }
}

// Whatever lies in the directory goes into the archive, so nothing else may be there.
void CheckContents(const std::filesystem::path& directory, std::vector<std::string>& problems)
{
    std::set<std::string> expected(kMarkups.begin(), kMarkups.end());
    for (const SkinImage& image : SkinImages()) {
        expected.insert(image.name);
        expected.insert(HiDpiName(image.name));
    }
    // Only the top level is listed, and subdirectories are judged by name like files; the listing
    // order is unspecified. A directory that does not exist makes the iterator throw
    // std::filesystem::filesystem_error.
    for (const auto& entry : std::filesystem::directory_iterator(directory)) {
        const std::string name = entry.path().filename().string();
        if (expected.contains(name)) {
            continue;
        }
        const bool absentByDesign = std::ranges::find(AbsentImages(), name) != AbsentImages().end();
        problems.push_back(name + (absentByDesign ? ": present, but must stay out of the archive"
                                                  : ": not part of the skin"));
    }
}

std::string ReadText(const std::filesystem::path& file)
{
    std::ifstream input(file, std::ios::binary);
    // A markup that cannot be opened reads as empty text and yields no descriptions; its absence
    // is already reported by CheckSkinDirectory.
    return {std::istreambuf_iterator<char>(input), std::istreambuf_iterator<char>()};
}

std::vector<std::string> ImageDescriptions(const std::string& markup)
{
    // Captures the double-quoted value of each image attribute; \b keeps a longer attribute name
    // that merely ends in one of these from matching.
    static const std::regex attribute(R"re(\b(?:bkimage|normalimage|hotimage|pushedimage|selectedimage|shadowimage)="([^"]*)")re");
    std::vector<std::string> descriptions;
    for (auto match = std::sregex_iterator(markup.begin(), markup.end(), attribute); match != std::sregex_iterator();
         ++match) {
        descriptions.push_back((*match)[1]);
    }
    return descriptions;
}

// A description is a plain file name, or key='value' pairs of which "file" and "source"
// matter here.
void CheckDescription(const std::filesystem::path& directory, const std::string& where, const std::string& description,
                      std::vector<std::string>& problems)
{
    std::string file = description;
    std::optional<std::string> source;
    if (description.find('=') != std::string::npos) {
        static const std::regex pair(R"re((\w+)\s*=\s*'([^']*)')re");
        // With pairs, the file name comes only from a file key; a later file or source pair
        // overwrites an earlier one.
        file.clear();
        for (auto match = std::sregex_iterator(description.begin(), description.end(), pair);
             match != std::sregex_iterator(); ++match) {
            if ((*match)[1] == "file") {
                file = (*match)[2];
            } else if ((*match)[1] == "source") {
                source = (*match)[2];
            }
        }
    }
    // Images left out by design may be named but not present, so their descriptions are not
    // checked further.
    if (std::ranges::find(AbsentImages(), file) != AbsentImages().end()) {
        return;
    }
    const std::string label = where + ": \"" + description + "\"";
    const std::optional<ImageSize> size = ReadSize(directory / file);
    if (!size) {
        problems.push_back(label + " names an image that is not there");
        return;
    }
    if (!source) {
        return;
    }
    // source is left, top, right, bottom with right and bottom exclusive; for progress_fore.png at
    // 470x16, '0,10,470,16' passes and '0,10,470,17' fails because bottom exceeds 16. Unparsable
    // text or an empty rectangle gets the same message.
    int left = 0, top = 0, right = 0, bottom = 0;
    if (std::sscanf(source->c_str(), "%d,%d,%d,%d", &left, &top, &right, &bottom) != 4 || left < 0 || top < 0 ||
        left >= right || top >= bottom || right > size->width || bottom > size->height) {
        problems.push_back(label + " cuts a source outside the " + std::to_string(size->width) + "x" +
                           std::to_string(size->height) + " image");
    }
}

void CheckDescriptions(const std::filesystem::path& directory, std::vector<std::string>& problems)
{
    for (const std::string& markup : kMarkups) {
        for (const std::string& description : ImageDescriptions(ReadText(directory / markup))) {
            CheckDescription(directory, markup, description, problems);
        }
    }
    for (const std::string& description : kCodeDescriptions) {
        CheckDescription(directory, "installer code", description, problems);
    }
}

}  // namespace

std::vector<std::string> CheckSkinDirectory(const std::filesystem::path& directory)
{
    std::vector<std::string> problems;
    for (const std::string& markup : kMarkups) {
        if (!std::filesystem::exists(directory / markup)) {
            problems.push_back(markup + ": missing");
        }
    }
    CheckTable(directory, problems);
    CheckContents(directory, problems);
    CheckDescriptions(directory, problems);
    return problems;
}

}  // namespace skingen
