#pragma once
// The application's icon (packaging/icon/kikipanel.svg, rendered at build time).
#include <QIcon>

namespace kiki {

// Every rendered size; a null icon when the build had no renderer.
QIcon appIcon();

} // namespace kiki
