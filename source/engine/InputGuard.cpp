/*
 * Bounds a block of samples in place, writing to it only when one is beyond the limit or NaN.
 */
#include "InputGuard.h"

namespace korrin
{

bool guardSamples (float* data, int n) noexcept
{
    int outside = 0;
    for (int i = 0; i < n; ++i)
        outside |= !(std::abs (data[i]) <= kInputLimit) ? 1 : 0; // NaN too
    if (outside == 0)
        return false;
    for (int i = 0; i < n; ++i)
        data[i] = guardSample (data[i]);
    return true;
}

} // namespace korrin
