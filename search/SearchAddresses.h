#pragma once

#include <string>
#include <string_view>

namespace search {

// The keyword box's initial text. Its two trailing spaces belong to it.
constexpr std::string_view placeholderText = "Type Keword Phrase Here.  ";

// The search operator for a file-type choice, or "" when the index is not
// one of the five choices (-1 means nothing is selected).
std::string_view fileTypeTerm(int fileTypeIndex);

// The results page for the keywords (UTF-8 bytes, taken as they come) and the
// chosen file type. Keywords, one space and the term form the search text,
// which is form-encoded after "q=" so that nothing typed can end the query
// or change another parameter. The result is pure ASCII.
std::string resultsAddress(std::string_view keywords, int fileTypeIndex);

// The fixed part of every results address, ending in "q=".
std::string resultsPrefix();

// The search's start page.
std::string startAddress();

// True only for the placeholder exactly: same case, same length.
bool isPlaceholder(std::string_view text);

} // namespace search
