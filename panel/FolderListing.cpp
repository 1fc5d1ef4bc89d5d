/*
 * Lists a folder once into a table keyed by case-folded name, then answers lookups from that table
 * without going back to the disk. Later changes to the folder are therefore not seen.
 */
#include "FolderListing.h"

#include "Folders.h"

#include <QSet>

namespace kiki::panel {

Listing::Listing(const QString& folder) : dir_(folder) {
    const QStringList all =
        dir_.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    // A second listing without folders tells the two kinds apart.
    const QStringList files = dir_.entryList(QDir::Files | QDir::Hidden | QDir::System);
    const QSet<QString> isFile(files.cbegin(), files.cend());
    for (const QString& n : all) {
        const bool file = isFile.contains(n);
        if (file) {
            names_ << n;
        }
        byFolded_[n.toCaseFolded()].push_back({n, file});
    }
    undecodable_ = folders::undecodableNames(folder);
}

QString Listing::find(const QString& name, bool anyKind) const {
    const auto it = byFolded_.constFind(name.toCaseFolded());
    if (it == byFolded_.cend()) {
        return {};
    }
    QString exact;
    QString other;
    int others = 0;
    for (const Entry& e : *it) {
        if (!e.file && !anyKind) {
            continue;
        }
        if (e.name == name) {
            exact = e.name;
        } else {
            other = e.name;
            ++others;
        }
    }
    // An exact name wins over any number of variants. With A.BMP and a.bmp present, asking for
    // A.bmp counts two others and returns nothing.
    return !exact.isEmpty() ? exact : others == 1 ? other : QString();
}

} // namespace kiki::panel
