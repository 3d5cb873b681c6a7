/*
 * Joins the search's addresses from the deployment's host and engine id; only the keywords and the
 * file-type term go through the form encoder.
 */
#include "search/SearchAddresses.h"

#include "deployment/DeploymentValues.h"
#include "search/FormEncoding.h"

#include <array>

namespace search {
namespace {

constexpr std::array<std::string_view, 5> fileTypeTerms = {
    "filetype:pdf", "filetype:doc", "filetype:xls", "filetype:ppt", "filetype:rtf",
};

} // namespace

std::string_view fileTypeTerm(int fileTypeIndex)
{
    // Checked before the cast, which would turn -1 into a huge index.
    if (fileTypeIndex < 0 || fileTypeIndex >= static_cast<int>(fileTypeTerms.size()))
        return {};
    return fileTypeTerms[static_cast<std::size_t>(fileTypeIndex)];
}

std::string resultsPrefix()
{
    std::string prefix = "http://";
    prefix += deployment::searchHost;
    prefix += "/search/quilloraresult.html?cx=";
    prefix += deployment::searchEngineId;
    // The colon is already escaped here, so the prefix must not be encoded again.
    prefix += "&cof=FORID%3A11&q=";
    return prefix;
}

std::string resultsAddress(std::string_view keywords, int fileTypeIndex)
{
    const std::string_view term = fileTypeTerm(fileTypeIndex);
    std::string address = resultsPrefix();
    address.reserve(address.size() + (keywords.size() + 1 + term.size()) * 3);
    appendFormEncoded(address, keywords);
    appendFormEncoded(address, " ");
    // Keywords "a b" with index 1 end the address in "a+b+filetype%3Adoc"; without a file type the
    // term is empty and a '+' comes last.
    appendFormEncoded(address, term);
    return address;
}

std::string startAddress()
{
    std::string address = "http://";
    address += deployment::searchHost;
    address += "/search/quillora.html";
    return address;
}

bool isPlaceholder(std::string_view text)
{
    return text == placeholderText;
}

} // namespace search
