#pragma once
// Text from files and names shown as they are. A label set to Qt::PlainText shows any text
// as its characters; a tooltip has no such setting: QToolTip renders the text as HTML
// whenever Qt::mightBeRichText takes it for HTML.
#include <QString>

namespace kiki {

// A tooltip that shows the text as it is. Text that QToolTip would take for HTML is escaped,
// keeping its spaces and its lines as they are (as a plain tooltip does); any other text is
// left as it is.
QString plainToolTip(const QString& text);

} // namespace kiki
