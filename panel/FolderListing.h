#pragma once
// The entries of one folder, looked up as Windows looks them up: the panel-set check lists
// each folder once and finds every name in that listing.
#include <QByteArray>
#include <QDir>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>
#include <vector>

namespace kiki::panel {

class Listing {
public:
    Listing() = default;
    explicit Listing(const QString& folder);
    // The files (and FIFOs, devices, links) of the folder; no subfolders.
    const QStringList& names() const { return names_; }
    // Names that are no UTF-8 (POSIX only): the listing above cannot show them.
    const std::vector<QByteArray>& undecodable() const { return undecodable_; }
    // The name as the folder spells it: the exact one, else the one that differs only in
    // letter case; empty when there is none, or several and no exact one. Subfolders only
    // when anyKind: a folder named like a bitmap is there, but no bitmap.
    QString find(const QString& name, bool anyKind = false) const;
    QString path(const QString& name) const { return dir_.filePath(name); }

private:
    struct Entry {
        QString name;
        bool file;
    };
    QDir dir_;
    QStringList names_;
    QHash<QString, QList<Entry>> byFolded_;
    std::vector<QByteArray> undecodable_;
};

} // namespace kiki::panel
