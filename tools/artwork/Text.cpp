// SPDX-License-Identifier: GPL-3.0-or-later
#include "Text.h"

#include <cairo-ft.h>
#include <cairo.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <map>
#include <stdexcept>

namespace artwork
{

namespace
{
    // Maps each typeface to its absolute font file path. The switch covers both enumerators, so
    // the empty path after it is reached only by a value outside the enum.
    const char* fontFile (Typeface typeface)
    {
        switch (typeface)
        {
            case Typeface::sansBold:  return "/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf";
            case Typeface::serifBold: return "/usr/share/fonts/truetype/dejavu/DejaVuSerif-Bold.ttf";
        }
        return "";
    }

    /** Faces live as long as the program: cairo keeps references to them in its caches. */
    cairo_font_face_t* fontFace (Typeface typeface)
    {
        // FreeType is started once, on the first call, through a function-local static. If the
        // lambda throws, the static stays uninitialised and the next call tries again.
        static FT_Library library = []
        {
            FT_Library lib = nullptr;
            if (FT_Init_FreeType (&lib) != 0)
                throw std::runtime_error ("cannot start FreeType");
            return lib;
        }();
        // Cache keyed by typeface, so each font file is opened only once and every later call for
        // that typeface returns the same cairo face.
        static std::map<Typeface, cairo_font_face_t*> faces;

        if (auto found = faces.find (typeface); found != faces.end())
            return found->second;

        FT_Face face = nullptr;
        if (FT_New_Face (library, fontFile (typeface), 0, &face) != 0)
            throw std::runtime_error (std::string ("cannot load font ") + fontFile (typeface)
                                      + " (install fonts-dejavu-core)");

        // The face is stored in the map in the same expression that returns it, so the lookup
        // above finds it on the next call.
        return faces[typeface] = cairo_ft_font_face_create_for_ft_face (face, 0);
    }

    // Scales glyphs by scaleX horizontally and scaleY vertically, so unequal values stretch the
    // lettering. Hinting and hinted metrics are off, so measured extents grow in proportion to the
    // matrix, which renderText relies on when it measures at one size and draws at another.
    void setFont (cairo_t* cr, Typeface typeface, double scaleX, double scaleY)
    {
        cairo_set_font_face (cr, fontFace (typeface));
        cairo_matrix_t matrix;
        cairo_matrix_init_scale (&matrix, scaleX, scaleY);
        cairo_set_font_matrix (cr, &matrix);

        auto* options = cairo_font_options_create();
        cairo_font_options_set_hint_style (options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics (options, CAIRO_HINT_METRICS_OFF);
        cairo_font_options_set_antialias (options, CAIRO_ANTIALIAS_GRAY);
        cairo_set_font_options (cr, options);
        cairo_font_options_destroy (options);
    }
}

Plane renderText (int width, int height, const std::string& text, Typeface typeface, Box box, Fit fit)
{
    // An A8 surface holds one coverage byte per pixel, with each row padded to the stride. That is
    // why the copy loop below indexes by stride rather than by width.
    auto* surface = cairo_image_surface_create (CAIRO_FORMAT_A8, width, height);
    auto* cr = cairo_create (surface);

    // Measure the ink at a reference size, then scale so that it lands on the box.
    constexpr double reference = 100.0;
    setFont (cr, typeface, reference, reference);
    cairo_text_extents_t ink;
    cairo_text_extents (cr, text.c_str(), &ink);

    // Example: a box with rows 10 to 49 is 40 px tall. If the ink measured 72 px at size 100,
    // scaleY = 100 * 40 / 72 ≈ 55.6, and the ink becomes 40 px tall. Fit::height reuses that
    // factor across to keep the proportions.
    auto scaleY = reference * box.height() / ink.height;
    auto scaleX = fit == Fit::fill ? reference * box.width() / ink.width : scaleY;
    setFont (cr, typeface, scaleX, scaleY);

    const auto inkWidth = ink.width * scaleX / reference;
    const auto left = fit == Fit::fill ? (double) box.left : box.centreX() - 0.5 * inkWidth;
    // The bearings are the offset from the pen origin to the ink's top-left corner, rescaled from
    // the reference size. Subtracting them puts the ink's left edge at `left` and its top at
    // box.top, instead of the baseline.
    cairo_move_to (cr, left - ink.x_bearing * scaleX / reference, box.top - ink.y_bearing * scaleY / reference);
    cairo_text_path (cr, text.c_str());
    cairo_set_source_rgba (cr, 0, 0, 0, 1);
    cairo_fill (cr);
    cairo_surface_flush (surface);

    Plane plane (width, height);
    const auto* data = cairo_image_surface_get_data (surface);
    const auto stride = cairo_image_surface_get_stride (surface);

    // Converts each coverage byte from the range 0 to 255 into a float from 0 to 1.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            plane.at (x, y) = (float) data[y * stride + x] / 255.0f;

    cairo_destroy (cr);
    cairo_surface_destroy (surface);
    return plane;
}

} // namespace artwork
