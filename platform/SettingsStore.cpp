/*
 * Chooses the settings store afresh on each open: the override first, then the environment
 * variable, then the platform's default. The caller owns the QSettings it gets, so a changed
 * override affects later opens and not stores already open.
 */
#include "SettingsStore.h"

#include <QStandardPaths>
#include <mutex>

namespace kiki::settings {
namespace {
std::mutex overrideMutex;
QString fileOverride;
} // namespace

std::unique_ptr<QSettings> open() {
    QString file;
    {
        // Held just for the copy, so the QSettings is built outside the lock.
        std::lock_guard lock(overrideMutex);
        file = fileOverride;
    }
    if (file.isEmpty()) {
        file = qEnvironmentVariable("KIKIPANEL_SETTINGS_FILE");
    }
    if (!file.isEmpty()) {
        return std::make_unique<QSettings>(file, QSettings::IniFormat);
    }
#ifdef Q_OS_WIN
    return std::make_unique<QSettings>(QStringLiteral("HKEY_CURRENT_USER\\SoftWare\\Torvanex"),
                                       QSettings::NativeFormat);
#else
    return std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope,
                                       QStringLiteral("Torvanex"), QStringLiteral("kikipanel"));
#endif
}

void setFileOverride(const QString& iniFile) {
    std::lock_guard lock(overrideMutex);
    fileOverride = iniFile;
}

QString serialDevicePath(int comNumber) {
    const QString name = QStringLiteral("COM%1").arg(comNumber);
#ifdef Q_OS_WIN
    return name;
#else
    const auto s = open();
    const QString path = s->value(QStringLiteral("Ports/") + name).toString();
    if (!path.isEmpty()) {
        return path;
    }
    // COM numbers start at 1 and ttyS at 0: COM3 becomes /dev/ttyS2 when Ports/COM3 is unset or
    // empty.
    return QStringLiteral("/dev/ttyS%1").arg(comNumber - 1);
#endif
}

} // namespace kiki::settings
