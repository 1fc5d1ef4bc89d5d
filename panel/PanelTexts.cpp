/*
 * Hands out the table format's fixed words from function-local statics: the Japanese ones are
 * turned into CP932 once, at the first call, and the references stay good for later calls.
 */
#include "PanelTexts.h"

#include "Cp932.h"

namespace kiki::panel {

const std::array<std::string, 4>& portNames() {
    static const std::array<std::string, 4> names{cp932::fromUtf8("Ａ黄"), cp932::fromUtf8("Ａ黒"),
                                                  cp932::fromUtf8("Ｂ黄"), cp932::fromUtf8("Ｂ黒")};
    return names;
}

const std::string& buffaloTag() {
    static const std::string t = cp932::fromUtf8("<バッファローリモコンデータ>");
    return t;
}

const std::string& externalTag() {
    static const std::string t = cp932::fromUtf8("<外部コマンド>");
    return t;
}

const std::string& remoconDataTag() {
    static const std::string t = cp932::fromUtf8("<リモコンデータ>");
    return t;
}

const std::string& endTag() {
    // ASCII reads the same in CP932, so nothing is converted.
    static const std::string t = "<END>";
    return t;
}

} // namespace kiki::panel
