#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

// The records of tests/e2e/stand-in/xdg-open, which CTest puts first on PATH
// and tells where to write (QUILLORA_E2E_OPENED): for each call, the argument
// count and then the arguments, every field ended by a NUL byte.
namespace stand_in {

using Record = std::vector<std::string>;

inline std::filesystem::path recordFile()
{
    const char *named = std::getenv("QUILLORA_E2E_OPENED");
    if (!named || !*named)
        return {};
#ifdef _WIN32
    // Wine names the host's files on drive Z:.
    std::string path = std::string("Z:") + named;
    for (char &c : path) {
        if (c == '/')
            c = '\\';
    }
    return std::filesystem::path(path);
#else
    return std::filesystem::path(named);
#endif
}

inline std::vector<Record> records(const std::filesystem::path &file)
{
    std::ifstream in(file, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<std::string> fields;
    std::size_t start = 0;
    for (std::size_t end; (end = bytes.find('\0', start)) != std::string::npos; start = end + 1)
        fields.push_back(bytes.substr(start, end - start));
    std::vector<Record> result;
    for (std::size_t i = 0; i < fields.size();) {
        const std::size_t count = std::strtoul(fields[i].c_str(), nullptr, 10);
        // A record still being written is not there yet.
        if (fields.size() - i - 1 < count)
            break;
        result.emplace_back(fields.begin() + static_cast<std::ptrdiff_t>(i + 1),
            fields.begin() + static_cast<std::ptrdiff_t>(i + 1 + count));
        i += 1 + count;
    }
    return result;
}

// The opener runs on after the call that started it has returned.
inline std::vector<Record> waitForRecords(const std::filesystem::path &file, std::size_t count)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (;;) {
        std::vector<Record> found = records(file);
        if (found.size() >= count || std::chrono::steady_clock::now() > deadline)
            return found;
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
}

} // namespace stand_in
