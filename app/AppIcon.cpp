/*
 * Gathers the PNG renderings found in the program's resources into one multi-size icon, skipping
 * sizes that are absent.
 */
#include "AppIcon.h"

#include <QFile>

namespace kiki {

QIcon appIcon() {
    QIcon icon;
    for (const int size : {16, 24, 32, 48, 64, 128, 256}) {
        const QString file = QStringLiteral(":/icons/kikipanel-%1.png").arg(size);
        if (QFile::exists(file)) {
            icon.addFile(file, QSize(size, size));
        }
    }
    return icon;
}

} // namespace kiki
