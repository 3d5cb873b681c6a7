/*
 * Encodes bytes for a form by looking each one up in a table worked out at compile time;
 * formEncode only wraps appendFormEncoded, which extends the caller's string in place.
 */
#include "search/FormEncoding.h"

#include <array>

namespace search {
namespace {

constexpr std::array<bool, 256> makeUnreserved()
{
    std::array<bool, 256> table{};
    for (int c = 'a'; c <= 'z'; ++c)
        table[c] = true;
    for (int c = 'A'; c <= 'Z'; ++c)
        table[c] = true;
    for (int c = '0'; c <= '9'; ++c)
        table[c] = true;
    // A string_view leaves out the literal's terminating null, so byte 0 is still escaped.
    for (unsigned char c : std::string_view("*-._"))
        table[c] = true;
    return table;
}

constexpr std::array<bool, 256> unreserved = makeUnreserved();
constexpr char hexDigits[] = "0123456789ABCDEF";

} // namespace

void appendFormEncoded(std::string &out, std::string_view bytes)
{
    // Worst case every byte triples; reserving it keeps long keyword texts linear.
    out.reserve(out.size() + bytes.size() * 3);
    for (char ch : bytes) {
        // Where char is signed, byte 0xE9 would be a negative table index; as unsigned it comes
        // out as "%E9".
        const auto byte = static_cast<unsigned char>(ch);
        if (unreserved[byte]) {
            out.push_back(ch);
        } else if (byte == ' ') {
            out.push_back('+');
        } else {
            out.push_back('%');
            out.push_back(hexDigits[byte >> 4]);
            out.push_back(hexDigits[byte & 0x0F]);
        }
    }
}

std::string formEncode(std::string_view bytes)
{
    std::string out;
    appendFormEncoded(out, bytes);
    return out;
}

} // namespace search
