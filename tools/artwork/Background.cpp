// SPDX-License-Identifier: GPL-3.0-or-later
#include "Background.h"

#include "Noise.h"

namespace artwork
{

namespace
{
    constexpr int boardCount = 6;
    constexpr float boardWidth = (float) backgroundWidth / boardCount;
    const Vec3 darkWood { 0.0105f, 0.0062f, 0.0037f };

    /** Each board is two lengths butted end to end at its own height; each length has its own
        tone and grain. */
    uint32_t plankSeed (int board, float y, float& jointDistance)
    {
        const auto joint = 120.0f + (float) (hash (board, 0, 61u) % 540u);
        jointDistance = std::abs (y - joint);
        return 1000u + (uint32_t) board * 16u + (y > joint ? 1u : 0u);
    }

    Vec3 wood (float x, float y)
    {
        const auto board = std::min (boardCount - 1, (int) (x / boardWidth));
        const auto across = x - (float) board * boardWidth;
        float jointDistance = 0;
        const auto seed = plankSeed (board, y, jointDistance);

        // Grain lines meander slowly as they run down the board.
        const auto warp = 9.0f * valueNoise (y * 0.0035f, 0.5f, seed) + 2.5f * valueNoise (y * 0.015f, 1.5f, seed + 1u);
        const auto u = across + warp;
        const auto streaks = fractalNoise (u * 0.22f, y * 0.0025f, seed + 2u, 4, 0.6f);
        const auto fibres = valueNoise (u * 1.1f, y * 0.012f, seed + 3u);
        const auto rings = std::pow (0.5f + 0.5f * std::sin (u * 0.45f + 3.0f * streaks), 6.0f);
        const auto tone = 0.8f + 0.4f * (float) (hash ((int) seed, 7, 62u) % 1000u) / 1000.0f;

        auto v = tone * (1.0f + 0.45f * streaks + 0.12f * fibres - 0.25f * rings);

        // Seams: a dark gap between boards, and a fine one at each butt joint.
        const auto seam = std::min (across, boardWidth - across);
        v *= 0.35f + 0.65f * smoothstep (0.4f, 2.2f, seam);
        v *= 0.5f + 0.5f * smoothstep (0.3f, 1.4f, jointDistance);
        return darkWood * std::max (0.05f, v);
    }
}

Image renderBackground()
{
    Image image (backgroundWidth, backgroundHeight);

    for (int py = 0; py < backgroundHeight; ++py)
    {
        for (int px = 0; px < backgroundWidth; ++px)
        {
            const auto x = (float) px + 0.5f, y = (float) py + 0.5f;

            // Light falls off away from the pedal standing in the middle.
            const auto nx = x / backgroundWidth - 0.5f, ny = y / backgroundHeight - 0.45f;
            const auto light = 1.25f - 1.1f * (nx * nx + ny * ny);
            image.at (px, py) = { wood (x, y) * light, 1.0f };
        }
    }

    return image;
}

} // namespace artwork
