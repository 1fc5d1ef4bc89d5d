#include "RegisterRules.h"

#include "CButtonInfo.h"
#include "CPanelTable.h"
#include "Cp932.h"

#include <vector>

namespace kiki::editor {

std::pair<std::string, std::string> splitLearnedText(std::string_view text) {
    std::vector<std::string_view> pieces;
    for (size_t i = 0; i < text.size();) {
        const size_t tab = std::min(text.find('\t', i), text.size());
        if (tab > i) {
            pieces.push_back(text.substr(i, tab - i));
        }
        i = tab + 1;
    }
    const bool noMemo = text.starts_with('\t');
    const size_t codeAt = noMemo ? 0 : 1;
    return {noMemo || pieces.empty() ? std::string() : std::string(pieces[0]),
            codeAt < pieces.size() ? std::string(pieces[codeAt]) : std::string()};
}

QString noCodesText() {
    return QStringLiteral(u"リモコン送信データがありません");
}

QString unlearnedCodeText() {
    return QStringLiteral(u"送信データが学習されていないものがあります。");
}

QString tooManyCodesText(int count) {
    return QStringLiteral(u"学習データは１つのボタンに%1個までです（今は%2個）。"
                          u"削除してから登録してください。")
        .arg(kiki::panel::MaxCodes)
        .arg(count);
}

QString panelCodeMissingText() {
    return QStringLiteral(u"パネルファイルコードを入れてください（半角の英字か数字を１文字）。");
}

QString panelCodeRefusedText(const QString& name) {
    return QStringLiteral(u"パネルファイルコード「%1」は使えません。"
                          u"半角の英字か数字を１文字入れてください。")
        .arg(name);
}

QString learnedRemoteIndexRefusal(int index) {
    if (index >= 0 && index <= kiki::panel::MaxLearnedRemoteIndex) {
        return {};
    }
    // Keys from "A0" on start with a letter and would not be read as learned codes.
    return QStringLiteral(u"このボタン（%1番）には学習リモコン送信を登録できません。"
                          u"登録できるのは0番から%2番までのボタンです。")
        .arg(index)
        .arg(kiki::panel::MaxLearnedRemoteIndex);
}

QString externalProgramRefusal(const kiki::panel::CPanelTable& table,
                               const kiki::panel::CButtonInfo& cell) {
    // Each such cell needs a key letter of its own: the panel could not be saved.
    int others = 0;
    for (const auto& b : table.Buttons) {
        others += &b != &cell && b.GetCode()[0] == 'R' ? 1 : 0;
    }
    return others >= kiki::panel::MaxExternalPrograms ? kiki::panel::tooManyExternalProgramsText()
                                                      : QString();
}

QString relayNumberText(char byte) {
    if (byte >= 'A' && byte <= 'V') {
        return QString::number(byte - 'A' + 10);
    }
    return kiki::cp932::toUnicode(std::string(1, byte));
}

} // namespace kiki::editor
