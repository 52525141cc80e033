// SPDX-License-Identifier: GPL-3.0-or-later
#include "Plot.h"

#include <cmath>
#include <utility>

namespace tarvik::render
{
namespace
{
namespace colours
{
// Paints PNG pictures of a render from PlotData. drawPlot lays out a header, the input and output
// waveform panels, an average spectrum panel and a transfer-curve panel on one image.
// drawPresetSheet stacks one row per PlotData, each with its output waveform and transfer curve.
// Every panel goes through drawPanel, which paints the rounded background and title and returns
// the inner graph rectangle. That rectangle keeps a left margin for value labels and a bottom
// margin for the axis labels that drawLabel places outside the graph. encodePng turns the finished
// image into PNG bytes, which are empty on failure.
const juce::Colour background { 0xff1c1d20 }, panel { 0xff25272b }, grid { 0xff3a3d43 }, text { 0xffd9d9d9 },
    dimText { 0xff8d9096 }, input { 0xff6fa8dc }, output { 0xfff0a030 };
}

// Floor of the spectrum axis; quieter bins are drawn on the bottom edge because yOf clamps them.
constexpr float minimumDecibels = -120.0f;

juce::Font font (float height, bool bold = false)
{
    return juce::Font (height, bold ? juce::Font::bold : juce::Font::plain);
}

/** Draws a panel with its title and returns the area left for the graph. */
juce::Rectangle<float> drawPanel (juce::Graphics& g, juce::Rectangle<float> bounds, const juce::String& title)
{
    g.setColour (colours::panel);
    g.fillRoundedRectangle (bounds, 6.0f);
    g.setColour (colours::text);
    g.setFont (font (15.0f, true));
    // removeFromTop takes the 28-pixel title strip out of bounds, so the graph area below starts
    // under the title.
    g.drawText (title, bounds.removeFromTop (28.0f).reduced (12.0f, 0.0f), juce::Justification::centredLeft);
    // For example, a 400-by-300 panel keeps 400 by 272 below the title. After a 12-pixel inset
    // that becomes 376 by 248, and after the 44-pixel label margin on the left and 18 at the
    // bottom the graph is 332 by 230.
    return bounds.reduced (12.0f).withTrimmedLeft (44.0f).withTrimmedBottom (18.0f);
}

void drawLegend (juce::Graphics& g, juce::Rectangle<float> graph, const juce::StringArray& names,
                 const juce::Array<juce::Colour>& legendColours)
{
    // The legend is anchored at the graph's top-right corner, one 18-pixel row per name.
    // legendColours is indexed in step with names, so it needs at least as many entries.
    auto row = juce::Rectangle<float> (graph.getRight() - 150.0f, graph.getY() + 4.0f, 150.0f, 18.0f);
    g.setFont (font (13.0f));

    for (int i = 0; i < names.size(); ++i, row.translate (0.0f, 18.0f))
    {
        g.setColour (legendColours[i]);
        g.fillRect (row.getX(), row.getCentreY() - 1.5f, 18.0f, 3.0f);
        g.setColour (colours::text);
        g.drawText (names[i], row.withTrimmedLeft (26.0f), juce::Justification::centredLeft);
    }
}

void drawLabel (juce::Graphics& g, const juce::String& text, juce::Point<float> at, juce::Justification justification)
{
    g.setColour (colours::dimText);
    g.setFont (font (12.0f));
    g.drawText (text, juce::Rectangle<float> (90.0f, 14.0f).withCentre (at), justification);
}

void drawWaveform (juce::Graphics& g, juce::Rectangle<float> area, const juce::String& title,
                   const std::vector<juce::Range<float>>& columns, juce::Colour colour, double seconds)
{
    const auto graph = drawPanel (g, area, title);
    // Maps +1 to the top edge and -1 to the bottom, so 0 lands on the vertical centre. Samples
    // past full scale are clamped to the edges.
    const auto yOf = [&] (float v) { return juce::jmap (juce::jlimit (-1.0f, 1.0f, v), 1.0f, -1.0f, graph.getY(), graph.getBottom()); };

    for (const auto level : { -1.0f, -0.5f, 0.0f, 0.5f, 1.0f })
    {
        g.setColour (colours::grid);
        g.drawHorizontalLine ((int) yOf (level), graph.getX(), graph.getRight());
        drawLabel (g, juce::String (level, 1), { graph.getX() - 26.0f, yOf (level) }, juce::Justification::centredRight);
    }

    // The time label step widens with length: a 10 s render gets labels every 2 s, and a 3 s
    // render every 0.5 s. With zero seconds no labels are drawn, which avoids a zero-width jmap.
    const auto step = seconds > 8.0 ? 2.0 : seconds > 4.0 ? 1.0 : 0.5;
    for (double t = 0.0; seconds > 0.0 && t <= seconds; t += step)
        drawLabel (g, juce::String (t, 1) + " s",
                   { (float) juce::jmap (t, 0.0, seconds, (double) graph.getX(), (double) graph.getRight()), graph.getBottom() + 10.0f },
                   juce::Justification::centred);

    g.setColour (colour);
    // Each column gets an equal slice of the width. jmax keeps the divisor at least 1 when there
    // are no columns.
    const auto width = graph.getWidth() / (float) juce::jmax<size_t> (1, columns.size());

    for (size_t i = 0; i < columns.size(); ++i)
    {
        const auto x = graph.getX() + (float) i * width;
        // A column's range is drawn from its end (the top) to its start (the bottom). The 1-pixel
        // minimums keep thin or flat columns visible.
        const auto top = yOf (columns[i].getEnd()), bottom = yOf (columns[i].getStart());
        g.fillRect (x, top, juce::jmax (1.0f, width), juce::jmax (1.0f, bottom - top));
    }
}

void drawSpectra (juce::Graphics& g, juce::Rectangle<float> area, const PlotData& data)
{
    const auto graph = drawPanel (g, area, "Average spectrum (dB relative to a full-scale sine)");
    const auto nyquist = data.sampleRate / 2.0;
    const auto lowest = 20.0, highest = juce::jmin (20000.0, nyquist);
    // Logarithmic frequency axis from 20 Hz up to 20 kHz or Nyquist, whichever is lower. At 48
    // kHz, 1 kHz sits at ln 50 / ln 1000 ≈ 0.566 of the width.
    const auto xOf = [&] (double hz) { return graph.getX() + graph.getWidth() * (float) (std::log (hz / lowest) / std::log (highest / lowest)); };
    // 0 dB is the top edge and minimumDecibels the bottom, with values clamped between them.
    const auto yOf = [&] (float db) { return juce::jmap (juce::jlimit (minimumDecibels, 0.0f, db), 0.0f, minimumDecibels, graph.getY(), graph.getBottom()); };

    for (const auto hz : { 20.0, 50.0, 100.0, 200.0, 500.0, 1000.0, 2000.0, 5000.0, 10000.0, 20000.0 })
    {
        // Gridlines above the top frequency are skipped; at a 16 kHz rate the 10 kHz and 20 kHz
        // lines are dropped.
        if (hz > highest)
            continue;

        g.setColour (colours::grid);
        g.drawVerticalLine ((int) xOf (hz), graph.getY(), graph.getBottom());
        drawLabel (g, hz >= 1000.0 ? juce::String (hz / 1000.0, 0) + " kHz" : juce::String (hz, 0) + " Hz",
                   { xOf (hz), graph.getBottom() + 10.0f }, juce::Justification::centred);
    }

    // Seven gridlines, from 0 dB down to -120 dB in 20 dB steps.
    for (auto db = 0.0f; db >= minimumDecibels; db -= 20.0f)
    {
        g.setColour (colours::grid);
        g.drawHorizontalLine ((int) yOf (db), graph.getX(), graph.getRight());
        drawLabel (g, juce::String ((int) db), { graph.getX() - 26.0f, yOf (db) }, juce::Justification::centredRight);
    }

    const auto drawSpectrum = [&] (const std::vector<float>& decibels, juce::Colour colour)
    {
        juce::Path path;
        // The last bin falls on Nyquist: bin k is at k·nyquist/(N−1). For example, 1025 values at
        // 48 kHz put bin 1 at 23.4375 Hz. jmax keeps the divisor at least 1.
        const auto bins = (double) juce::jmax<size_t> (2, decibels.size()) - 1.0;
        bool started = false;

        // Bin 0 (0 Hz) is skipped because the log axis has no place for it.
        for (size_t bin = 1; bin < decibels.size(); ++bin)
        {
            const auto hz = (double) bin * nyquist / bins;

            if (hz < lowest || hz > highest)
                continue;

            const juce::Point<float> point { xOf (hz), yOf (decibels[bin]) };

            // exchange returns the old flag, so the first in-range bin starts the path and later
            // ones extend it.
            if (std::exchange (started, true))
                path.lineTo (point);
            else
                path.startNewSubPath (point);
        }

        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (1.3f));
    };

    drawSpectrum (data.inputSpectrum, colours::input.withAlpha (0.9f));
    drawSpectrum (data.outputSpectrum, colours::output.withAlpha (0.9f));
    drawLegend (g, graph, { "input", "output" }, { colours::input, colours::output });
}

void drawTransferCurve (juce::Graphics& g, juce::Rectangle<float> area, const PlotData& data)
{
    const auto title = data.curve.effectOn ? "Static transfer curve (bias " + juce::String (data.curve.bias, 4) + ", "
                                                 + juce::String (data.warmCurve.bias, 2) + " warmed up)"
                                           : juce::String ("Static transfer curve (switched off: untouched)");
    const auto graph = drawPanel (g, area, title);

    // Inputs up to a few times the knee: beyond it the curve is a straight line (the dry blend).
    const auto inputRange = data.curve.effectOn ? juce::jlimit (0.02f, 1.0f, 4.0f / data.curve.driveGain) : 1.0f;
    auto outputRange = 0.0f;

    // The vertical scale is the largest magnitude of either curve, sampled in 1% steps of the
    // input range.
    for (auto x = -inputRange; x <= inputRange; x += inputRange / 100.0f)
        outputRange = juce::jmax (outputRange, std::abs (data.curve (x)), std::abs (data.warmCurve (x)));

    // Adds 5% headroom. Curves that are zero everywhere fall back to 1 so the mapping never has a
    // zero span.
    outputRange = outputRange > 0.0f ? outputRange * 1.05f : 1.0f;

    const auto xOf = [&] (float x) { return juce::jmap (x, -inputRange, inputRange, graph.getX(), graph.getRight()); };
    const auto yOf = [&] (float y) { return juce::jmap (y, outputRange, -outputRange, graph.getY(), graph.getBottom()); };

    g.setColour (colours::grid);
    g.drawHorizontalLine ((int) yOf (0.0f), graph.getX(), graph.getRight());
    g.drawVerticalLine ((int) xOf (0.0f), graph.getY(), graph.getBottom());
    drawLabel (g, juce::String (-inputRange, 2), { xOf (-inputRange) + 10.0f, graph.getBottom() + 10.0f }, juce::Justification::centred);
    drawLabel (g, "input " + juce::String (inputRange, 2), { xOf (inputRange) - 30.0f, graph.getBottom() + 10.0f }, juce::Justification::centred);
    drawLabel (g, juce::String (outputRange, 2), { graph.getX() - 26.0f, yOf (outputRange) + 6.0f }, juce::Justification::centredRight);
    drawLabel (g, juce::String (-outputRange, 2), { graph.getX() - 26.0f, yOf (-outputRange) - 6.0f }, juce::Justification::centredRight);

    const auto drawCurve = [&] (auto&& function, juce::Colour colour, float thickness)
    {
        juce::Path path;

        // 401 evenly spaced points, including both ends of the input range.
        for (int i = 0; i <= 400; ++i)
        {
            const auto x = -inputRange + 2.0f * inputRange * (float) i / 400.0f;
            const juce::Point<float> point { xOf (x), yOf (function (x)) };

            if (i == 0)
                path.startNewSubPath (point);
            else
                path.lineTo (point);
        }

        g.setColour (colour);
        g.strokePath (path, juce::PathStrokeType (thickness));
    };

    {
        // The clip keeps lines inside the graph where the 400-step drawing finds peaks the coarser
        // range scan missed, or where the unity line exceeds outputRange.
        juce::Graphics::ScopedSaveState clip (g);
        g.reduceClipRegion (graph.toNearestInt());
        // Drawn back to front: unity line, then the warmed-up curve, then this render's curve on
        // top.
        drawCurve ([] (float x) { return x; }, colours::grid.brighter (0.3f), 1.0f);
        drawCurve (data.warmCurve, colours::output.withAlpha (0.35f), 1.5f);
        drawCurve (data.curve, colours::output, 2.2f);
    }

    // Trimming to the bottom 62 pixels puts the three 18-pixel legend rows in the lower-right
    // corner.
    drawLegend (g, graph.withTrimmedTop (graph.getHeight() - 62.0f),
                { "this render", "warmed up", "unity" },
                { colours::output, colours::output.withAlpha (0.35f), colours::grid.brighter (0.3f) });
}
} // namespace

juce::Image drawPlot (const PlotData& data, int width, int height)
{
    // The final true clears the image before painting.
    juce::Image image (juce::Image::RGB, width, height, true);
    juce::Graphics g (image);
    g.fillAll (colours::background);

    auto area = image.getBounds().toFloat().reduced (16.0f);
    auto header = area.removeFromTop (54.0f);
    g.setColour (colours::text);
    g.setFont (font (22.0f, true));
    g.drawText (data.title, header.removeFromTop (30.0f), juce::Justification::centredLeft);
    g.setColour (colours::dimText);
    g.setFont (font (14.0f));
    g.drawText (data.subtitle, header, juce::Justification::centredLeft);

    const auto gap = 12.0f;
    // 48% of the remaining height goes to the two waveforms, which are split evenly around the
    // gap.
    auto waves = area.removeFromTop (area.getHeight() * 0.48f);
    drawWaveform (g, waves.removeFromTop ((waves.getHeight() - gap) / 2.0f), "Input", data.inputWave, colours::input, data.seconds);
    waves.removeFromTop (gap);
    drawWaveform (g, waves, "Output", data.outputWave, colours::output, data.seconds);

    area.removeFromTop (gap);
    // The curve panel is about as wide as it is tall plus 40 pixels; the spectrum takes the rest
    // of the width.
    auto curveArea = area.removeFromRight (area.getHeight() + 40.0f);
    area.removeFromRight (gap);
    drawSpectra (g, area, data);
    drawTransferCurve (g, curveArea, data);
    return image;
}

juce::Image drawPresetSheet (const juce::String& title, const std::vector<PlotData>& rows, int width, int rowHeight)
{
    const auto headerHeight = 46, gap = 12;
    // Height is 32 for the 16-pixel margins top and bottom, plus the header, plus each row and its
    // gap. For example, 8 rows of 200 give 32 + 46 + 8·212 = 1774.
    juce::Image image (juce::Image::RGB, width, 32 + headerHeight + (int) rows.size() * (rowHeight + gap), true);
    juce::Graphics g (image);
    g.fillAll (colours::background);

    auto area = image.getBounds().toFloat().reduced (16.0f);
    g.setColour (colours::text);
    g.setFont (font (22.0f, true));
    g.drawText (title, area.removeFromTop ((float) headerHeight), juce::Justification::centredLeft);

    for (const auto& row : rows)
    {
        auto rowArea = area.removeFromTop ((float) rowHeight);
        area.removeFromTop ((float) gap);
        // The curve panel is rowHeight + 300 wide, and the waveform gets the rest of the row.
        auto curveArea = rowArea.removeFromRight ((float) rowHeight + 300.0f);
        rowArea.removeFromRight ((float) gap);
        drawWaveform (g, rowArea, row.title, row.outputWave, colours::output, row.seconds);
        drawTransferCurve (g, curveArea, row);
    }

    return image;
}

juce::MemoryBlock encodePng (const juce::Image& image)
{
    juce::MemoryBlock bytes;
    juce::MemoryOutputStream stream (bytes, false);
    juce::PNGImageFormat png;

    // A null image or a failed write yields an empty block, which callers can test by size.
    if (image.isNull() || ! png.writeImageToStream (image, stream))
        return {};

    // Flushing before returning makes the block's size match the bytes written.
    stream.flush();
    return bytes;
}
} // namespace tarvik::render
