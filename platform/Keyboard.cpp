/*
 * Tells whether SHIFT is down, from an atomic override if one is set, else from the keyboard.
 */
#include "Keyboard.h"

#include <QGuiApplication>
#include <atomic>

namespace kiki::keyboard {
namespace {
// -1 real keyboard, 0 up, 1 down.
std::atomic<int> shiftOverride{-1};
} // namespace

bool shiftDown() {
    const int o = shiftOverride.load();
    if (o >= 0) {
        return o == 1;
    }
    // Asks the system now, not Qt's record of past events.
    return QGuiApplication::queryKeyboardModifiers().testFlag(Qt::ShiftModifier);
}

void setShiftOverride(std::optional<bool> down) {
    shiftOverride.store(down ? (*down ? 1 : 0) : -1);
}

} // namespace kiki::keyboard
