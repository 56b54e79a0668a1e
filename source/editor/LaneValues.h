#pragma once

#include "PatternValueLane.h"

#include <vector>

/** The values the pattern editor's lane can draw, each as the text form keeps it. */
namespace korrin::lanes
{

/** A hit's intensity: 0 to 100 % in tens (100 % the default). */
LaneValue intensity();

/** A hit's repeat: 1 to 8 slices or gate cycles a step (1 the default). */
LaneValue repeat();

/** A lock on the host parameter in `slot`, whose value a hit's first step takes without a
    point is `current`. Whole semitones and decibels, whole steps for a switch or a number,
    RATE by a hundredth of its knob's turn, the rest by a hundredth of their range, each to
    three figures, so that the text reads as a musician would type it. */
LaneValue lock (int slot, float current);

/** The slots a pattern may lock, in the host's order. */
std::vector<int> lockableSlots();

} // namespace korrin::lanes
