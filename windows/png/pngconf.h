// SPDX-License-Identifier: GPL-3.0-or-later
/* The framework includes this after png.h; everything it needs is in png.h. */
#ifndef TARVIK_PNGCONF_H
#define TARVIK_PNGCONF_H
#include "png.h"
#endif
