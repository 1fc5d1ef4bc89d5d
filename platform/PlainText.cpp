/*
 * Wraps HTML-looking tooltip text in a paragraph after escaping it, so only the wrapper acts as
 * markup.
 */
#include "PlainText.h"

#include <QTextDocument>

namespace kiki {

QString plainToolTip(const QString& text) {
    if (!Qt::mightBeRichText(text)) {
        return text;
    }
    return QStringLiteral("<p style=\"white-space:pre\">") + text.toHtmlEscaped() +
           QStringLiteral("</p>");
}

} // namespace kiki
