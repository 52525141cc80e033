// SPDX-License-Identifier: GPL-3.0-or-later
#pragma once

#include "Png.h"

#include <optional>
#include <string>

namespace artwork
{

/** A row filter choice by name: none, sub, up, average, paeth, or adaptive (libpng picks one of
    the five per row). */
std::optional<int> filtersNamed (const std::string& name);

/** Rewrites every picture the plug-in embeds from `sourceDirectory` into `outDirectory` with the
    given settings, checks that each decodes to the same samples, and prints the total size.
    Returns false if a picture is missing or differs. */
bool reencodeArtwork (const std::string& sourceDirectory, const std::string& outDirectory,
                      const PngSettings& settings, int jobs);

} // namespace artwork
