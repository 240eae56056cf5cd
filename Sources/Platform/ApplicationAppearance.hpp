#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace ovra::platform {

// How an application looks where the system draws it without asking it (its icon, the
// picture of its windows): one colour of a fixed palette chosen by its identity, so the same
// application always looks the same.
std::uint32_t applicationColor(std::string_view identity);

// The letter of its icon: the first character of its name, upper-cased for ASCII; "?" for
// no name.
std::string applicationIconLetter(std::string_view name);

}  // namespace ovra::platform
