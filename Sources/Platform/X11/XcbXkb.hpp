#pragma once

// xcb/xkb.h names a field `explicit`, which C++ reserves; renamed while it is read. Clang
// warns of a macro named after a keyword, which is the point here.
#if defined(__clang__)
#pragma clang diagnostic push
#pragma clang diagnostic ignored "-Wkeyword-macro"
#endif
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit
#if defined(__clang__)
#pragma clang diagnostic pop
#endif
