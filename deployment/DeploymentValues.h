#pragma once

#include <string_view>

// The values the program is deployed with. They are defined in a source file
// generated at configure time; an executable links exactly one such set.
namespace deployment {

extern const std::string_view searchHost;
extern const std::string_view searchEngineId;
extern const std::string_view homeHost;
extern const std::string_view paymentHost;
extern const std::string_view donationEmail;

} // namespace deployment
