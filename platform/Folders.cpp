#include "Folders.h"

#include <QDir>
#include <QStandardPaths>
#include <mutex>

namespace kiki::folders {
namespace {
std::mutex overrideMutex;
QString documentsOverride;
} // namespace

QString documents() {
    {
        std::lock_guard lock(overrideMutex);
        if (!documentsOverride.isEmpty()) {
            return documentsOverride;
        }
    }
    return QStandardPaths::writableLocation(QStandardPaths::DocumentsLocation);
}

QString workFolder() {
    return QDir(documents()).filePath(QStringLiteral(u"ヴァントレルパネル作業"));
}

QString publishFolder() {
    return QDir(documents()).filePath(QStringLiteral(u"Vantorel/パネルデータ"));
}

void setDocumentsOverride(const QString& folder) {
    std::lock_guard lock(overrideMutex);
    documentsOverride = folder;
}

std::filesystem::path toPath(const QString& path) {
    return std::filesystem::path(path.toStdU16String());
}

QString fromPath(const std::filesystem::path& path) {
    return QString::fromStdU16String(path.u16string());
}

} // namespace kiki::folders
