#include "OptionModule.h"
#include "Folders.h"

#include <QDir>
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
        EXPECT_EQ(OptionMdl, &options);
    }
    EXPECT_EQ(OptionMdl, nullptr);
}

} // namespace
