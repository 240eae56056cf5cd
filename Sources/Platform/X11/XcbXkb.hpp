#pragma once

// xcb/xkb.h names a field `explicit`, which C++ reserves; renamed while it is read.
#define explicit explicitComponents
#include <xcb/xkb.h>
#undef explicit
