// SPDX-License-Identifier: GPL-3.0-or-later
// Preloaded into a Linux run of the module probe: tanhf and tanf answer one ulp towards zero for
// about half of their arguments (chosen by a bit of the argument, so the same every run). That is
// the size of the difference between two C libraries' float functions, so the outputs show how
// far such a difference alone carries through the chain.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <math.h>
#include <stdint.h>
#include <string.h>

static float oneUlpOff (float x, float y)
{
    uint32_t bits;
    memcpy (&bits, &x, sizeof bits);
    return ((bits >> 3) & 1) ? nextafterf (y, 0.0f) : y;
}

float tanhf (float x)
{
    static float (*next) (float);
    if (next == NULL)
        next = (float (*) (float)) dlsym (RTLD_NEXT, "tanhf");
    return oneUlpOff (x, next (x));
}

float tanf (float x)
{
    static float (*next) (float);
    if (next == NULL)
        next = (float (*) (float)) dlsym (RTLD_NEXT, "tanf");
    return oneUlpOff (x, next (x));
}
