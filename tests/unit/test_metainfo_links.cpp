// The metainfo is written by CMake, the program's donation address by
// links/: both spell the same address, however the account is written.
#include "links/OutboundLinks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

namespace {

std::string readMetainfo()
{
    std::ifstream file(QUILLORA_TEST_METAINFO, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The text of <url type="TYPE">, with XML's &amp; read back; empty if absent.
std::string urlOfType(const std::string &xml, const std::string &type)
{
    const std::string open = "<url type=\"" + type + "\">";
    const auto begin = xml.find(open);
    if (begin == std::string::npos)
        return {};
    const auto start = begin + open.size();
    const auto end = xml.find("</url>", start);
    if (end == std::string::npos)
        return {};
    std::string url = xml.substr(start, end - start);
    for (auto at = url.find("&amp;"); at != std::string::npos; at = url.find("&amp;", at + 1))
        url.replace(at, 5, "&");
    return url;
}

} // namespace

TEST(Metainfo, DonationUrlIsTheProgramsDonationAddress)
{
    const std::string xml = readMetainfo();
    ASSERT_FALSE(xml.empty()) << "cannot read " << QUILLORA_TEST_METAINFO;
    EXPECT_EQ(urlOfType(xml, "donation"), links::donationAddress());
}

TEST(Metainfo, HomepageAndBugTrackerAreOnTheHomeHost)
{
    const std::string xml = readMetainfo();
    // The program's home page is http://HOST/; the metainfo gives it over HTTPS.
    const std::string home = links::homeAddress();
    ASSERT_EQ(home.rfind("http://", 0), 0u);
    const std::string host = home.substr(7, home.size() - 8);
    EXPECT_EQ(urlOfType(xml, "homepage"), "https://" + host + "/");
    EXPECT_EQ(urlOfType(xml, "bugtracker"), "https://" + host + "/support");
}
