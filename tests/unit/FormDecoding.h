#pragma once

#include <optional>
#include <string>
#include <string_view>

// An independent application/x-www-form-urlencoded decoder for checking the
// encoder: '+' is a space, %XX is a byte. A malformed escape gives nullopt,
// because the encoder must never produce one.
inline std::optional<std::string> formDecode(std::string_view text)
{
    auto hex = [](char c) -> int {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        return -1;
    };
    std::string out;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out.push_back(' ');
        } else if (text[i] == '%') {
            if (i + 2 >= text.size())
                return std::nullopt;
            const int hi = hex(text[i + 1]);
            const int lo = hex(text[i + 2]);
            if (hi < 0 || lo < 0)
                return std::nullopt;
            out.push_back(static_cast<char>(hi * 16 + lo));
            i += 2;
        } else {
            out.push_back(text[i]);
        }
    }
    return out;
}

// True when every character is one the encoder may emit and every escape is
// complete and uses upper-case hex.
inline bool isCanonicalFormEncoding(std::string_view text)
{
    auto upperHex = [](char h) { return (h >= '0' && h <= '9') || (h >= 'A' && h <= 'F'); };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')
            || c == '*' || c == '-' || c == '.' || c == '_' || c == '+';
        if (plain)
            continue;
        if (c != '%' || i + 2 >= text.size() || !upperHex(text[i + 1]) || !upperHex(text[i + 2]))
            return false;
        i += 2;
    }
    return true;
}
