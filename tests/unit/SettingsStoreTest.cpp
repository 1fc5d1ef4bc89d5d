// Where the settings live: the registry on Windows, where the host reads the port numbers
// too; an INI file elsewhere.
#include "SettingsStore.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

#ifdef _WIN32
#include <windows.h>
#endif

using namespace kiki;

TEST(SettingsStore, ComNumbersNameTheirDevice) {
    QTemporaryDir dir;
    settings::setFileOverride(dir.filePath(QStringLiteral("s.ini")));
    settings::open()->setValue(QStringLiteral("Ports/COM4"), QStringLiteral("/dev/ttyUSB0"));
#ifdef _WIN32
    // COMn is the port itself; the key is for systems without COM names.
    EXPECT_EQ(settings::serialDevicePath(4), QStringLiteral("COM4"));
    EXPECT_EQ(settings::serialDevicePath(12), QStringLiteral("COM12"));
#else
    EXPECT_EQ(settings::serialDevicePath(4), QStringLiteral("/dev/ttyUSB0"));
    EXPECT_EQ(settings::serialDevicePath(12), QStringLiteral("/dev/ttyS11"));
#endif
    settings::setFileOverride(QString());
}

#ifdef _WIN32
namespace {

const wchar_t* const EnvKey = L"SoftWare\\Torvanex\\Env";

// A value of the real key, put back as it was when the test ends: on a Windows machine
// this is the user's own setting.
class SavedValue {
public:
    explicit SavedValue(const wchar_t* name) : name_(name) {
        DWORD size = sizeof data_;
        existed_ = RegGetValueW(HKEY_CURRENT_USER, EnvKey, name_, RRF_RT_ANY, &type_, data_,
                                &size) == ERROR_SUCCESS;
        size_ = size;
    }
    ~SavedValue() {
        if (existed_) {
            RegSetKeyValueW(HKEY_CURRENT_USER, EnvKey, name_, type_, data_, size_);
        } else {
            RegDeleteKeyValueW(HKEY_CURRENT_USER, EnvKey, name_);
        }
    }
    SavedValue(const SavedValue&) = delete;
    SavedValue& operator=(const SavedValue&) = delete;

private:
    const wchar_t* name_;
    bool existed_ = false;
    DWORD type_ = 0;
    DWORD size_ = 0;
    BYTE data_[512] = {};
};

} // namespace

TEST(SettingsStore, PortsAreTextValuesUnderTheTorvanexKey) {
    const QByteArray fileFromEnvironment = qgetenv("KIKIPANEL_SETTINGS_FILE");
    qunsetenv("KIKIPANEL_SETTINGS_FILE");
    const SavedValue relay(L"RelayPort");
    const SavedValue remocon(L"RemoconPort");
    {
        const auto s = settings::open();
        s->setValue(QStringLiteral("Env/RelayPort"), QStringLiteral("7"));
        s->sync();
        EXPECT_EQ(s->status(), QSettings::NoError);
    }
    wchar_t text[16] = {};
    DWORD size = sizeof text;
    DWORD type = 0;
    ASSERT_EQ(RegGetValueW(HKEY_CURRENT_USER, EnvKey, L"RelayPort", RRF_RT_ANY, &type, text, &size),
              ERROR_SUCCESS);
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_STREQ(text, L"7");

    // What the host or an older installation wrote there is read back.
    const wchar_t four[] = L"4";
    ASSERT_EQ(RegSetKeyValueW(HKEY_CURRENT_USER, EnvKey, L"RemoconPort", REG_SZ, four, sizeof four),
              ERROR_SUCCESS);
    EXPECT_EQ(settings::open()->value(QStringLiteral("Env/RemoconPort")).toString(),
              QStringLiteral("4"));
    if (!fileFromEnvironment.isEmpty()) {
        qputenv("KIKIPANEL_SETTINGS_FILE", fileFromEnvironment);
    }
}
#endif
