#pragma once

#include <string>
#include <string_view>

namespace search {

// Encodes bytes as the application/x-www-form-urlencoded serializer does:
// *-._ and ASCII letters and digits stay, a space becomes '+', every other
// byte becomes %XX with upper-case hex. Bytes are taken as they come, so any
// input, valid UTF-8 or not, yields pure ASCII that decodes back to it.
std::string formEncode(std::string_view bytes);

// Appends formEncode(bytes) to out.
void appendFormEncoded(std::string &out, std::string_view bytes);

} // namespace search
