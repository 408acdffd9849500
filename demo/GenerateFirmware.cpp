// Writes the firmware images of the demo installation.
//
// Usage: calyx_demo_firmware <list file> <installation folder>
//
// Every line of the list names an image (path relative to the installation
// folder) and its size in bytes; blank lines and lines starting with '#' are
// skipped. The content is deterministic: a text header naming the image, then
// pseudo-random bytes seeded from the path, so every image differs from every
// other one and a rebuild yields the same bytes.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace
{
uint64_t Fnv1a(const std::string& text)
{
    uint64_t hash = 1469598103934665603ULL;
    for (unsigned char c : text) {
        hash ^= c;
        hash *= 1099511628211ULL;
    }
    return hash;
}

std::vector<unsigned char> MakeImage(const std::string& path, std::size_t size)
{
    std::vector<unsigned char> image;
    image.reserve(size);
    const std::string header = "CALYX DEMO IMAGE " + path + "\n";
    for (char c : header) {
        if (image.size() == size)
            break;
        image.push_back(static_cast<unsigned char>(c));
    }
    uint64_t state = Fnv1a(path) | 1;
    while (image.size() < size) {
        // xorshift64*
        state ^= state >> 12;
        state ^= state << 25;
        state ^= state >> 27;
        image.push_back(static_cast<unsigned char>((state * 2685821657736338717ULL) >> 56));
    }
    return image;
}

bool WriteIfChanged(const std::filesystem::path& file, const std::vector<unsigned char>& image)
{
    std::error_code error;
    if (std::filesystem::exists(file, error) && std::filesystem::file_size(file, error) == image.size()) {
        std::ifstream in(file, std::ios::binary);
        std::vector<unsigned char> old(image.size());
        if (in.read(reinterpret_cast<char*>(old.data()), static_cast<std::streamsize>(old.size())) && old == image)
            return true;
    }
    std::filesystem::create_directories(file.parent_path(), error);
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(image.data()), static_cast<std::streamsize>(image.size()));
    return static_cast<bool>(out);
}
}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::cerr << "usage: " << argv[0] << " <list file> <installation folder>\n";
        return 2;
    }
    std::ifstream list(argv[1]);
    if (!list) {
        std::cerr << "cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::filesystem::path root(argv[2]);
    std::string line;
    int lineNumber = 0;
    while (std::getline(list, line)) {
        ++lineNumber;
        if (line.empty() || line[0] == '#')
            continue;
        std::istringstream fields(line);
        std::string path;
        std::size_t size = 0;
        if (!(fields >> path >> size)) {
            std::cerr << argv[1] << ":" << lineNumber << ": expected <path> <size>\n";
            return 1;
        }
        if (!WriteIfChanged(root / path, MakeImage(path, size))) {
            std::cerr << "cannot write " << (root / path).string() << "\n";
            return 1;
        }
    }
    return 0;
}
