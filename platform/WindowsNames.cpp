/*
 * Tells whether Windows would refuse a character in a name, or take a whole name for one of its
 * devices. The device check cuts the name to its stem, compares that with the plain device names,
 * and only then tries it as a port of three letters and one digit. The functions share no state.
 */
#include "platform/WindowsNames.h"


namespace platform {
namespace {

// White space as Unicode has it: the separators (Zs, Zl, Zp), the ASCII
// controls from tab to carriage return, and next line.
bool isWhiteSpace(char16_t c)
{
    return c == u' ' || (c >= u'\t' && c <= u'\r') || c == 0x85 || c == 0xA0 || c == 0x1680
        || (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F
        || c == 0x3000;
}

char16_t upper(char16_t c)
{
    // Folding ASCII letters is enough, since the device names hold no others.
    return c >= u'a' && c <= u'z' ? static_cast<char16_t>(c - u'a' + u'A') : c;
}

bool sameIgnoringCase(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (upper(a[i]) != upper(b[i]))
            return false;
    }
    return true;
}

} // namespace

bool isRefusedInWindowsNames(char32_t c)
{
    return std::u32string_view(U"<>:\"/\\|?*").find(c) != std::u32string_view::npos;
}

bool isWindowsDeviceName(std::u16string_view name)
{
    // With no dot, find gives npos and the whole name is the stem. " nul .txt" is cut to " nul ",
    // then trimmed to "nul".
    std::u16string_view stem = name.substr(0, name.find(u'.'));
    while (!stem.empty() && isWhiteSpace(stem.front()))
        stem.remove_prefix(1);
    while (!stem.empty() && isWhiteSpace(stem.back()))
        stem.remove_suffix(1);

    for (const std::u16string_view device : {u"CON", u"PRN", u"AUX", u"NUL"}) {
        if (sameIgnoringCase(stem, device))
            return true;
    }
    if (stem.size() != 4)
        return false;
    // Zero is not among the digits, so "COM0" is no device; "COM10" has already left by its length
    // of five.
    static constexpr std::u16string_view digits = u"123456789\u00B9\u00B2\u00B3";
    const std::u16string_view port = stem.substr(0, 3);
    return (sameIgnoringCase(port, u"COM") || sameIgnoringCase(port, u"LPT"))
        && digits.find(stem[3]) != std::u16string_view::npos;
}

} // namespace platform
