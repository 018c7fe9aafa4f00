#pragma once
#ifndef _WIN32
#include <unistd.h>
#endif

#include <cstdlib>
#include <random>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <string>

// Names in UTF-8, as Zanfo takes them on every system, and as the standard
// library's paths hold them.
inline std::filesystem::path PathOf(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}
inline std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}

// A fresh folder for one test, removed with everything in it afterwards.
class TempDir {
public:
    // A fresh folder in `parent`, by default the temporary folder.
    explicit TempDir(const std::filesystem::path& parent = std::filesystem::temp_directory_path())
    {
#ifdef _WIN32
        // A new name, made only if nobody has it (create_directory says so).
        std::random_device random;
        for (int attempt = 0; attempt < 100; ++attempt) {
            const std::filesystem::path path = parent / ("zanfo-test-" + std::to_string(random()));
            if (std::filesystem::create_directory(path)) {
                path_ = Utf8Of(std::filesystem::path(path.generic_u8string()));
                return;
            }
        }
#else
        std::string pattern = (parent / "zanfo-test-XXXXXX").string();
        path_ = ::mkdtemp(pattern.data());
#endif
    }
    ~TempDir()
    {
        std::error_code ignored;
        std::filesystem::permissions(PathOf(path_), std::filesystem::perms::owner_all, ignored);
        std::filesystem::remove_all(PathOf(path_), ignored);
    }
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;

    // The full path of `name` inside the folder.
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& Path() const { return path_; }

    // Names in the folder, sorted; a leftover temporary file shows here.
    std::string Listing() const
    {
        std::string names;
        std::set<std::string> sorted;
        for (const auto& e : std::filesystem::directory_iterator(PathOf(path_)))
            sorted.insert(Utf8Of(e.path().filename()));
        for (const auto& n : sorted) names += n + " ";
        return names;
    }

private:
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::string& bytes)
{
    std::ofstream(PathOf(path), std::ios::binary) << bytes;
}

inline std::string ReadFile(const std::string& path)
{
    std::ifstream in(PathOf(path), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}
