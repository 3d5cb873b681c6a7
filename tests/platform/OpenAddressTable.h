#pragma once

#include "links/OutboundLinks.h"
#include "search/SearchAddresses.h"

#include <ostream>
#include <string>
#include <vector>

// The addresses the program hands to the desktop, and ones that would show
// an opener or a shell taking liberties with them. Wine rewrites some on
// their way to its xdg-open ("%2e" to ".", "%2d" to "-", a space to "%20",
// a backtick to "%60", 8-bit bytes to UTF-8) and opens others itself (mail,
// files): what its opener receives is compared only where it leaves them
// alone.
struct OpenAddressCase {
    const char *name;
    std::string address;
    bool wineLeavesAlone;
};

inline std::vector<OpenAddressCase> openAddressCases()
{
    return {
        {"HomePage", links::homeAddress(), true},
        {"DonationAddressWithLowerCaseEscapes", links::donationAddress(), false},
        {"ResultsForSpecialsAndNonAsciiWords", search::resultsAddress("c# & C++ 100% \xC3\xA9", 1), true},
        {"EscapedSpaceAndHash", "http://www.example.org/a%20b?x=c%23", true},
        {"ShellCharacters", "https://www.example.org/?q=$(id);x&y='z'", true},
        {"BackticksAndPipes", "https://www.example.org/?q=`id`|<x>", false},
        {"PlainSpace", "http://www.example.org/a b", false},
        {"Latin1Bytes", "http://www.example.org/r\xE9sum\xE9", false},
        {"Utf8Bytes", "http://www.example.org/\xC3\xA9t\xC3\xA9", false},
        {"TerminalEscapesInAMailAddress", "mailto:someone@example.org?subject=%1B%5D0%3Bowned%07", false},
        {"SavedFile", "file:///tmp/quillora-test/annual%20report.pdf", false},
    };
}

inline void PrintTo(const OpenAddressCase &c, std::ostream *out)
{
    *out << c.name;
}
