/* The framework includes this after png.h; everything it needs is in png.h. */
#ifndef TARVIK_PNGCONF_H
#define TARVIK_PNGCONF_H
#include "png.h"
#endif
