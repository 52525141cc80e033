// SPDX-License-Identifier: GPL-3.0-or-later
#include "Icon.h"

#include <cmath>
#include <vector>

namespace artwork
{

namespace
{
    // One source sample and the share of a destination sample it supplies.
    struct Tap { int source; float weight; };

    /** For each of `destination` samples, the source samples it covers and how much of each, so
        that the weights of every destination sample add up to one. */
    std::vector<std::vector<Tap>> areaTaps (int source, int destination)
    {
        // step is the number of source samples per destination sample. For example, with 10 into
        // 4, step is 2.5. Destination 1 then spans [2.5, 5): source 2 gets 0.5 / 2.5 = 0.2, and
        // sources 3 and 4 get 0.4 each, which sum to 1.
        const auto step = (double) source / destination;
        std::vector<std::vector<Tap>> taps ((size_t) destination);

        for (int d = 0; d < destination; ++d)
        {
            const auto begin = d * step, end = (d + 1) * step;

            for (auto s = (int) std::floor (begin); s < std::min (source, (int) std::ceil (end)); ++s)
            {
                const auto covered = std::min (end, s + 1.0) - std::max (begin, (double) s);

                // Drops samples that only touch the span at a boundary and cover zero width.
                if (covered > 0)
                    taps[(size_t) d].push_back ({ s, (float) (covered / step) });
            }
        }

        return taps;
    }
}

Image renderIcon (const Image& picture, int size)
{
    // Scales by the longer side, so the whole picture fits the square. Each side keeps at least
    // one pixel.
    const auto scale = (double) size / std::max (picture.width, picture.height);
    const auto width = std::max (1, (int) std::lround (picture.width * scale));
    const auto height = std::max (1, (int) std::lround (picture.height * scale));
    const auto columns = areaTaps (picture.width, width), rows = areaTaps (picture.height, height);

    // Premultiplied linear light averages without dark fringes at the transparent edges.
    Image narrowed (width, picture.height);
    // The horizontal pass comes first: each column of narrowed sums its taps across one
    // full-height row. The vertical pass below then applies the row taps to narrowed, which gives
    // the same result as a two-dimensional area average.
    for (int y = 0; y < picture.height; ++y)
        for (int x = 0; x < width; ++x)
            for (const auto& tap : columns[(size_t) x])
            {
                const auto& p = picture.at (tap.source, y);
                auto& n = narrowed.at (x, y);
                n = { n.rgb + p.rgb * tap.weight, n.alpha + p.alpha * tap.weight };
            }

    Image icon (size, size);
    // Centres the picture, rounding down. The pixels outside it stay as the Image starts them,
    // which is the transparent ground.
    const auto left = (size - width) / 2, top = (size - height) / 2;

    for (int y = 0; y < height; ++y)
        for (const auto& tap : rows[(size_t) y])
            for (int x = 0; x < width; ++x)
            {
                const auto& n = narrowed.at (x, tap.source);
                auto& i = icon.at (left + x, top + y);
                i = { i.rgb + n.rgb * tap.weight, i.alpha + n.alpha * tap.weight };
            }

    return icon;
}

} // namespace artwork
