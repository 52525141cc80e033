// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Text.h"

namespace artwork
{

/** Where everything sits on the pedal face, in pixel boxes with both ends included. The control
    panel puts its knobs, readouts and footswitch over these, so they are fixed. */
namespace layout
{
    constexpr Box outline { 0, 0, 555, 954 };
    constexpr Box panel { 7, 3, 548, 329 };

    constexpr Box driveCaption { 81, 168, 144, 189 };
    constexpr Box levelCaption { 400, 170, 464, 189 };
    constexpr Box toneCaption { 244, 221, 300, 241 };
    constexpr Box switchCaption { 200, 854, 314, 879 };
    constexpr Box readoutWindows[] = { { 64, 200, 167, 232 }, { 384, 200, 487, 232 }, { 221, 251, 324, 283 } };

    constexpr Box namePlate { 70, 380, 485, 527 };
    constexpr Box nameLetters { 70, 394, 485, 462 };
    constexpr Box vendorLetters { 70, 474, 485, 497 };
    constexpr float plateScrews[][2] = { { 86.5f, 396.5f }, { 469.5f, 396.5f }, { 86.5f, 511.5f }, { 469.5f, 511.5f } };

    constexpr Box footswitchPad { 34, 554, 510, 842 };

    // The lamp housing is centred on pixel (272, 59) and 28 pixels across. Lit, its glow changes
    // exactly the pixels of an ellipse around that pixel spanning x 246 to 298 and y 32 to 86.
    constexpr int lampPixelX = 272, lampPixelY = 59;
    constexpr float lampX = lampPixelX + 0.5f, lampY = lampPixelY + 0.5f;
    constexpr float lampRadius = 14.0f, lensRadius = 8.5f;
    constexpr float glowRadiusX = 26.6f, glowRadiusY = 27.6f;

    constexpr float outlineRadius = 26.0f, panelRadius = 20.0f, windowRadius = 5.0f;
    constexpr float plateRadius = 12.0f, padRadius = 30.0f, screwRadius = 6.0f;
}

} // namespace artwork
