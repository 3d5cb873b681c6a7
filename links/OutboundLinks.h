#pragma once

#include <string>

namespace links {

// The maker's home page.
std::string homeAddress();

// The payment service's donation page for the receiving account. Its escapes
// are written exactly as the payment service was given them, lower-case
// "%2d" and "%2e" included, so it must reach the desktop unchanged.
std::string donationAddress();

} // namespace links
