// Packs the skin files into the zip archive that is compiled into the program:
//   vnmini-skinpack <archive.zip> <file>...
// Each file goes to the archive's root under its own name, deflated, with a fixed date, so the
// same files always give the same archive.
#include <zip.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

bool AddFile(zipFile archive, const std::filesystem::path& path)
{
    std::ifstream input(path, std::ios::binary);
    if (!input) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return false;
    }
    const std::vector<char> bytes((std::istreambuf_iterator<char>(input)), std::istreambuf_iterator<char>());
    zip_fileinfo info{};
    info.tmz_date = {0, 0, 0, 1, 0, 1980};
    const std::string name = path.filename().string();
    if (zipOpenNewFileInZip(archive, name.c_str(), &info, nullptr, 0, nullptr, 0, nullptr, Z_DEFLATED, 9) != ZIP_OK) {
        return false;
    }
    const bool written = zipWriteInFileInZip(archive, bytes.data(), static_cast<unsigned>(bytes.size())) == ZIP_OK;
    return zipCloseFileInZip(archive) == ZIP_OK && written;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: vnmini-skinpack <archive.zip> <file>...\n");
        return 2;
    }
    zipFile archive = zipOpen(argv[1], APPEND_STATUS_CREATE);
    if (archive == nullptr) {
        std::fprintf(stderr, "cannot create %s\n", argv[1]);
        return 1;
    }
    bool ok = true;
    for (int i = 2; i < argc && ok; ++i) {
        ok = AddFile(archive, argv[i]);
    }
    ok = zipClose(archive, nullptr) == ZIP_OK && ok;
    if (!ok) {
        std::remove(argv[1]);
        return 1;
    }
    return 0;
}
