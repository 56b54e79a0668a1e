#pragma once

#include "GlitchPattern.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <algorithm>
#include <cmath>

/** The steps a pattern's views show at once: every step of a pattern of up to 16, else a
    page of 16. A step's column is as wide on every page, so that the grid and the value
    lane under it line up and a cell stays wide enough to hit at 32 steps. */
struct StepPages
{
    static constexpr int perPage = 16;

    int steps = 16;
    int page = 0;

    int count() const noexcept { return (steps + perPage - 1) / perPage; }
    int first() const noexcept { return page * perPage; }
    /** Steps on the shown page. */
    int shown() const noexcept { return std::min (perPage, steps - first()); }
    bool shows (int step) const noexcept { return step >= first() && step < first() + shown(); }
    static int pageOf (int step) noexcept { return step / perPage; }

    /** The pattern's steps, the page kept where it still has steps. */
    void setSteps (int n) noexcept
    {
        steps = std::max (1, n);
        page = std::clamp (page, 0, count() - 1);
    }

    /** The left and right edges of step `step`'s column in a view `width` wide. */
    int left (int step, int width) const noexcept { return (step - first()) * width / columns(); }
    int right (int step, int width) const noexcept { return (step - first() + 1) * width / columns(); }

    /** The shown step under x (clamped to the page's steps). */
    int stepAt (float x, int width) const noexcept
    {
        const auto column = (int) std::floor (x * (float) columns() / (float) std::max (1, width));
        return first() + std::clamp (column, 0, shown() - 1);
    }

private:
    int columns() const noexcept { return std::min (steps, perPage); }
};

/** A step's column painted as the grid and the lane paint it: every other beat shaded and
    every bar's first step lined, whatever the step's size (where the step falls unswung, in
    quarter notes from the pattern's start). Integer rectangles only: allocates nothing. */
void paintStepColumn (juce::Graphics& g, const korrin::GlitchPattern& p, int step, juce::Rectangle<int> column);
