#pragma once

#include <string>
#include <vector>

#include "Ovra/ViewModels/MenuItem.hpp"

namespace ovra {

// A menu as plain data: its items in order, and whether the items' enabled states are left to
// the menu (automatic enabling) or set by whoever built it.
struct Menu {
    std::string title;
    bool autoenablesItems = true;
    std::vector<MenuItem> items;
};

}  // namespace ovra
