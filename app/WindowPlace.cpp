#include "WindowPlace.h"

#include <algorithm>

namespace kiki::app {

QRect keptOnScreen(const QRect& client, const QMargins& frame, const QSize& minimum,
                   const QRect& available) {
    const int frameWidth = frame.left() + frame.right();
    const int frameHeight = frame.top() + frame.bottom();
    // A screen smaller than the smallest window: the window keeps its smallest size, with
    // its top left corner (and so its title bar) on the screen.
    const int width =
        std::max(minimum.width(), std::min(client.width(), available.width() - frameWidth));
    const int height =
        std::max(minimum.height(), std::min(client.height(), available.height() - frameHeight));
    const int outerWidth = width + frameWidth;
    const int outerHeight = height + frameHeight;
    int left = client.x() - frame.left();
    int top = client.y() - frame.top();
    left = std::max(available.left(),
                    std::min(left, available.left() + available.width() - outerWidth));
    top = std::max(available.top(),
                   std::min(top, available.top() + available.height() - outerHeight));
    return QRect(left + frame.left(), top + frame.top(), width, height);
}

} // namespace kiki::app
