#include "Folders.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringDecoder>
#include <algorithm>
#include <mutex>

#ifndef _WIN32
#include <dirent.h>
#endif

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

QString findIgnoringCase(const QString& folder, const QString& name) {
    const QDir dir(folder);
    const QString exact = dir.filePath(name);
    if (name.isEmpty()) {
        return exact;
    }
    // The folder's own spelling, also where the file system ignores letter case (Windows),
    // so that a file keeps its name when it is written again.
    QString found;
    const auto entries =
        dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString& entry : entries) {
        if (entry == name) {
            return exact;
        }
        if (entry.compare(name, Qt::CaseInsensitive) == 0) {
            if (!found.isEmpty()) {
                return exact; // ambiguous: Panel.bmp and PANEL.bmp side by side
            }
            found = entry;
        }
    }
    return found.isEmpty() ? exact : dir.filePath(found);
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

// Qt leaves names that are not UTF-8 out of its listings, so the folder is read once more
// as bytes. Windows names are UTF-16: there are none.
std::vector<QByteArray> undecodableNames(const QString& folder) {
    std::vector<QByteArray> out;
#ifndef _WIN32
    DIR* d = ::opendir(QFile::encodeName(folder).constData());
    if (!d) {
        return out;
    }
    while (const dirent* e = ::readdir(d)) {
        const QByteArray name(e->d_name);
        QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
        const QString decoded = utf8.decode(name); // decodes only when made a QString
        Q_UNUSED(decoded)
        if (utf8.hasError()) {
            out.push_back(name);
        }
    }
    ::closedir(d);
    std::sort(out.begin(), out.end());
#else
    Q_UNUSED(folder)
#endif
    return out;
}

} // namespace kiki::folders
