#pragma once

#include <string>
#include <string_view>

namespace links {

// The maker's home page.
std::string homeAddress();

// The payment service's donation page for the receiving account. Its escapes
// are written exactly as the payment service was given them, lower-case
// "%2d" and "%2e" included, so it must reach the desktop unchanged.
std::string donationAddress();

// An account as the donation page's links have always spelled it: letters,
// digits, '-' and '_' as they are, "@" as %40, "." as %2e, any other byte
// as %XX.
std::string encodeAccount(std::string_view email);

} // namespace links
