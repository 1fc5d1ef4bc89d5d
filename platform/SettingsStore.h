#pragma once
// The persistent settings: the registry key HKCU\SoftWare\Torvanex on Windows (REG_SZ
// values under the subkey Env), an INI file in the user's config folder elsewhere.
// KIKIPANEL_SETTINGS_FILE, or a test override, points it at another INI file.
#include <QSettings>
#include <QString>
#include <memory>

namespace kiki::settings {

std::unique_ptr<QSettings> open();

// Tests point the store at a temporary INI file; an empty text restores the default.
void setFileOverride(const QString& iniFile);

// The device path behind "COMn": on Windows "COMn" itself; elsewhere the setting
// Ports/COMn, by default /dev/ttyS(n-1).
QString serialDevicePath(int comNumber);

} // namespace kiki::settings
