/*
 * Finds the installed guide by trying a fixed list of paths and hands the first existing file to
 * the desktop. The lookup starts from the program's folder or from an override, and both the
 * override and the build-tree switch are file-level state read afresh at each lookup. Changing
 * them therefore takes effect at the next call, with nothing cached.
 */
#include "Guide.h"

#include "MessageBox.h"

#include <QCoreApplication>
#include <QDesktopServices>
#include <QDir>
#include <QFileInfo>
#include <QUrl>

namespace kiki {

namespace {

QString programDirOverride;
bool useBuildTreeGuide = true;

QString buildTreeGuide() {
#ifdef KIKI_BUILD_GUIDE
    return useBuildTreeGuide ? QString::fromUtf8(KIKI_BUILD_GUIDE) : QString();
#else
    return QString();
#endif
}

} // namespace

QStringList guideCandidates(const QString& programDir, const QString& buildTreeGuide) {
    const QString name = QString::fromLatin1(GuideFileName);
    const QDir dir(programDir);
    // cleanPath folds the ".." textually: /opt/k/bin gives /opt/k/share/kikipanel/ plus the file
    // name.
    QStringList candidates{
        dir.filePath(name),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/kikipanel/") + name)),
        QDir::cleanPath(dir.filePath(QStringLiteral("../share/doc/kikipanel/") + name)),
    };
    if (!buildTreeGuide.isEmpty()) {
        candidates << buildTreeGuide;
    }
    return candidates;
}

QString findGuide(const QString& programDir, const QString& buildTreeGuide) {
    for (const QString& candidate : guideCandidates(programDir, buildTreeGuide)) {
        // A folder of the same name does not count, so the search goes on to the next candidate.
        if (QFileInfo(candidate).isFile()) {
            return candidate;
        }
    }
    return QString();
}

QString findGuide() {
    const QString dir =
        programDirOverride.isEmpty() ? QCoreApplication::applicationDirPath() : programDirOverride;
    return findGuide(dir, buildTreeGuide());
}

bool openGuide(QWidget* parent) {
    const QString guide = findGuide();
    if (guide.isEmpty()) {
        MessageBox::warning(parent, QStringLiteral(u"使い方のファイル（%1）が見つかりません。"
                                                   u"kikipanel をインストールし直してください。")
                                        .arg(QString::fromLatin1(GuideFileName)));
        return false;
    }
    // fromLocalFile keeps characters such as # in a folder name part of the path.
    if (!QDesktopServices::openUrl(QUrl::fromLocalFile(guide))) {
        MessageBox::warning(parent, QStringLiteral(u"使い方をブラウザーで開けませんでした。\n%1")
                                        .arg(QDir::toNativeSeparators(guide)));
        return false;
    }
    return true;
}

void setGuideProgramDir(const QString& dir, bool useBuildTree) {
    programDirOverride = dir;
    useBuildTreeGuide = useBuildTree;
}

} // namespace kiki
