/*
 * Checks how a stored port setting becomes a number, how the options object registers itself as
 * the one global instance, and how a remote-control code is sent through the port that object
 * holds. The global pointer is null before an instance is built and after it is destroyed, so the
 * tests keep theirs in a local scope. Folder and settings overrides are reset at the end of the
 * tests that set them.
 */
#include "OptionModule.h"
#include "Folders.h"
#include "SettingsStore.h"

#ifdef KIKI_SIM_PATH
#include "SimProcess.h"
#endif

#include <QDir>
#include <QSettings>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <stdexcept>

namespace {

struct PortCase {
    const char* name;
    QVariant stored;
    int expected;
};

void PrintTo(const PortCase& c, std::ostream* os) {
    *os << c.name;
}

class PortSettingTest : public ::testing::TestWithParam<PortCase> {};

// Only the form and the int range are checked: -4 comes back as it is, while 2147483648, one past
// the largest int, gives the default. No row that parses holds 3 itself, so a 3 means the default.
TEST_P(PortSettingTest, ParsesDecimalOrGivesDefault) {
    EXPECT_EQ(kiki::parsePortSetting(GetParam().stored, 3), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PortSettingTest,
    ::testing::Values(
        PortCase{"missing", QVariant(), 3}, PortCase{"empty", QString(), 3},
        PortCase{"one", QStringLiteral("1"), 1}, PortCase{"twelve", QStringLiteral("12"), 12},
        PortCase{"zero", QStringLiteral("0"), 0}, PortCase{"negative", QStringLiteral("-4"), -4},
        PortCase{"plus", QStringLiteral("+5"), 5},
        PortCase{"int max", QStringLiteral("2147483647"), 2147483647},
        PortCase{"beyond int", QStringLiteral("2147483648"), 3},
        PortCase{"letter", QStringLiteral("x"), 3},
        PortCase{"digit then letter", QStringLiteral("5x"), 3},
        PortCase{"fraction", QStringLiteral("3.5"), 3},
        PortCase{"hexadecimal", QStringLiteral("0x5"), 3},
        PortCase{"full-width digit", QStringLiteral(u"５"), 3},
        PortCase{"list", QStringList{"1", "2"}, 3}, PortCase{"number value", QVariant(7), 7}),
    [](const ::testing::TestParamInfo<PortCase>& row) {
        // Test names may hold only letters, digits and underscores, so "int max" becomes
        // "int_max".
        std::string n = row.param.name;
        for (char& c : n) {
            if (!isalnum(static_cast<unsigned char>(c))) {
                c = '_';
            }
        }
        return n;
    });

TEST(OptionModuleTest, FoldersAreServedWithoutAnInstance) {
    kiki::folders::setDocumentsOverride(QStringLiteral("/home/u/docs"));
    ASSERT_EQ(OptionMdl, nullptr);
    EXPECT_EQ(TOptionMdl::GetWorkFolder(nullptr),
              QStringLiteral(u"/home/u/docs/ヴァントレルパネル作業"));
    EXPECT_EQ(TOptionMdl::GetPublishFolder(nullptr),
              QStringLiteral(u"/home/u/docs/Vantorel/パネルデータ"));
    kiki::folders::setDocumentsOverride(QString());
}

TEST(OptionModuleTest, OneInstanceIsTheGlobal) {
    {
        TOptionMdl options;
        EXPECT_EQ(OptionMdl, &options);
        EXPECT_EQ(options.RelayPort, 0);
        EXPECT_EQ(options.RemoconPort, 0);
        EXPECT_EQ(options.CurrentSendPort, 0);
        EXPECT_THROW(TOptionMdl second, std::logic_error);
        // The refused second construction must leave the global pointing at the first object.
        EXPECT_EQ(OptionMdl, &options);
    }
    EXPECT_EQ(OptionMdl, nullptr);
}

} // namespace

#ifdef KIKI_SIM_PATH
// SendRemocon goes to the unit on the remote-control port of the moment, through the
// output port it is given.
TEST(OptionModuleTest, SendRemoconUsesTheRemoconPortSetting) {
    kiki::test::SimProcess sim;
    ASSERT_TRUE(sim.ready());
    QTemporaryDir dir;
    const QString ini = dir.filePath(QStringLiteral("settings.ini"));
    {
        // The inner scope destroys the QSettings, which writes the file out before SendRemocon
        // needs the COM names from it.
        QSettings s(ini, QSettings::IniFormat);
        s.setValue(QStringLiteral("Ports/COM6"), sim.remoconOnCom(6));
        s.setValue(QStringLiteral("Ports/COM9"), QStringLiteral("/nonexistent/tty"));
    }
    kiki::settings::setFileOverride(ini);
    TOptionMdl options;
    options.RemoconPort = 6;
    const std::string code = "0AFF" + std::string(476, '1');
    EXPECT_EQ(options.SendRemocon(code, 3), QString());
    // 74 is 't' and 34 is '4', the digit for output port index 3. The 4 + 476 = 480 characters of
    // the code follow as 240 bytes in hex.
    EXPECT_EQ(sim.remoconBytes(), QByteArray("7434") + QByteArray(code.c_str()));
    // The same object is used again, so the port has to be read at each send.
    options.RemoconPort = 9;
    EXPECT_EQ(options.SendRemocon(code, 0), QStringLiteral(u"リモコンポートが開けません"));
    kiki::settings::setFileOverride(QString());
}
#endif
