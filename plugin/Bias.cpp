// SPDX-License-Identifier: GPL-3.0-or-later
#include "Bias.h"

void Bias::stepWarmUp() noexcept
{
    const auto rate = sampleRate.load();
    const auto limit = rate * rampSeconds.load();

    // A NaN on either side compares false and ends the warm-up.
    if (limit > rampCount)
    {
        rampCount += 1.0f;
        currentBias = (rampCount / rate) * biasPerSecond.load();
    }
}
