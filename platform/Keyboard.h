#pragma once
// Keyboard state, swappable for tests (offscreen windows have no real keyboard).
#include <optional>

namespace kiki::keyboard {

// Whether SHIFT is held down right now.
bool shiftDown();

// Tests fix the answer; std::nullopt asks the real keyboard again.
void setShiftOverride(std::optional<bool> down);

} // namespace kiki::keyboard
