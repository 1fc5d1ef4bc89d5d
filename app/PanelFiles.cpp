/*
 * Finds the bitmap a table file names from a short read of its start, and from that the panels in
 * a folder that share a bitmap. Panels that cannot be read are left out of the result.
 */
#include "PanelFiles.h"

#include "Cp932.h"
#include "NewPanel.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace kiki::app {

std::optional<std::string> bitmapNameOfTable(const QString& tablePath) {
    // Only a plain file: opening a FIFO would wait for a writer, a device for data.
    if (!QFileInfo(tablePath).isFile()) {
        return std::nullopt;
    }
    QFile file(tablePath);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    QByteArray line = file.read(99);
    file.close();
    // An empty file gives nothing, while one that starts with a line end gives an empty name; the
    // preview reports the two differently.
    if (line.isEmpty()) {
        return std::nullopt;
    }
    const qsizetype lf = line.indexOf('\n');
    if (lf >= 0) {
        line.truncate(lf);
        if (line.endsWith('\r')) {
            line.chop(1); // text mode: CR LF is a line end
        }
    }
    return line.toStdString();
}

QStringList tablesNamingBitmap(const QString& folder, const QString& bitmapName) {
    QStringList tables;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System,
                                                     QDir::Name | QDir::IgnoreCase);
    for (const QString& name : names) {
        if (!isPanelFileName(name)) {
            continue;
        }
        const std::optional<std::string> named = bitmapNameOfTable(QDir(folder).filePath(name));
        // Compared as decoded text, since the second byte of a CP932 character can look like an
        // ASCII letter.
        if (named && cp932::toUnicode(*named).compare(bitmapName, Qt::CaseInsensitive) == 0) {
            tables << name;
        }
    }
    return tables;
}

} // namespace kiki::app
