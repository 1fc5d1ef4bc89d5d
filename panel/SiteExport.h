#pragma once
// The panels of a folder as one self-contained web page: an index, and every panel at its
// size with its cells as links (a switch goes to its target, 閉じる back to the index) or
// focusable areas that tell their command. A view only: the page holds no script and sends
// nothing anywhere.
#include <QByteArray>
#include <QString>
#include <optional>

namespace kiki::panel {

// The page for the panels of folder; nothing when the folder cannot be read (reason says
// why). Reading asks nothing, as the lint does.
std::optional<QByteArray> siteHtml(const QString& folder, QString* reason = nullptr);

} // namespace kiki::panel
