#pragma once
// Where a window whose size and place were stored goes back: wholly on the available area of
// its screen, as large as it was if that fits, never below its smallest size.
#include <QMargins>
#include <QRect>
#include <QSize>

namespace kiki::app {

// The client rectangle for a stored one, given the frame the window system draws around it,
// the window's smallest client size and the available area of the screen.
QRect keptOnScreen(const QRect& client, const QMargins& frame, const QSize& minimum,
                   const QRect& available);

} // namespace kiki::app
