/*
 * Turns a cell's command code into Japanese text, in a long form with one fact a line and a short
 * form of a few words. Both test isLearnedRemote before they choose by the first code character;
 * relays and panel switches also read the second. The long form takes its first line from
 * CommandTable and leaves relays and learned codes to helpers, while the short form has its own
 * wording. Either one quotes the whole code when it does not recognise it.
 */
#include "CellWords.h"

#include "CButtonInfo.h"
#include "Cp932.h"
#include "PanelTexts.h"

#include <QStringList>

namespace kiki::panel {
namespace {

// Takes the first match in CommandTable. An empty result means the kind is not in the table, which
// cellSummary treats as an unknown code.
QString kindName(char kind) {
    for (const auto& entry : CommandTable) {
        if (entry.kind == kind) {
            return QString::fromUtf8(entry.nameUtf8);
        }
    }
    return {};
}

QString relaySummary(const CellCode& code) {
    const char n = code[1];
    QString number;
    // The relay number is a single character: '7' gives 7, 'A' gives 10 and 'V' gives 21 + 10 =
    // 31. Any other character is shown as it stands, marked as unknown.
    if (n >= '0' && n <= '9') {
        number = QString::number(n - '0');
    } else if (n >= 'A' && n <= 'V') {
        number = QString::number(n - 'A' + 10);
    } else {
        number = QStringLiteral(u"不明 (%1)").arg(cp932::toUnicode(std::string_view(&code[1], 1)));
    }
    // As the command editor shows it: anything but ' ' and '-' is the one-second action.
    const QString action = code[3] == ' '   ? QStringLiteral(u"On/Offの切替")
                           : code[3] == '-' ? QStringLiteral(u"クリックまでそのまま")
                                            : QStringLiteral(u"１秒間ＯＮにする");
    return QStringLiteral(u"リレー番号 %1: %2").arg(number, action);
}

QStringList learnedRemoteSummary(const CButtonInfo& cell) {
    const auto& ports = portNames();
    // Only 0 to 3 are used as an index; any other port, such as -1, is shown as the first one.
    const size_t port = cell.SendPort >= 0 && cell.SendPort < 4 ? size_t(cell.SendPort) : 0;
    QStringList lines;
    lines << QStringLiteral(u"学習コード %1 個、出力 %2")
                 .arg(cell.CodeCount)
                 .arg(cp932::toUnicode(ports[port]));
    switch (cell.Code[3]) {
    case '+':
        lines << QStringLiteral(u"繰り返せるように");
        break;
    case '-':
        lines << QStringLiteral(u"停止まで押しっぱなし");
        break;
    case 'N':
        lines << QStringLiteral(u"次の送信を待つ");
        break;
    default:
        break;
    }
    if (!cell.Memo.empty()) {
        lines << QStringLiteral(u"メモ: ") + cp932::toUnicode(cell.Memo);
    }
    return lines;
}

} // namespace

QString cellSummary(const CButtonInfo& cell) {
    const auto& code = cell.Code;
    const char kind = cell.isLearnedRemote() ? '#' : code[0];
    QStringList lines;
    const QString name = kindName(kind);
    // A blank cell needs blanks in both of its first two characters. A blank followed by something
    // else, or a kind without a name, gets no detail lines.
    if (name.isEmpty() || (kind == ' ' && code[1] != ' ')) {
        lines << QStringLiteral(u"不明なコード「%1」")
                     .arg(cp932::toUnicode(std::string_view(code.data(), code.size())));
        return lines.join(u'\n');
    }
    lines << name;
    switch (kind) {
    case 'X':
        lines << relaySummary(code);
        break;
    case '#':
        lines << learnedRemoteSummary(cell);
        break;
    case 'G':
        lines << QStringLiteral(u"切替先: 機器操作%1.tbl")
                     .arg(cp932::toUnicode(std::string_view(&code[1], 1)));
        break;
    case 'R':
        lines << QStringLiteral(u"コマンドライン: ") + cp932::toUnicode(cell.GetGaibuCommand());
        break;
    default:
        break;
    }
    return lines.join(u'\n');
}

QString cellShortWords(const CButtonInfo& cell) {
    const auto& code = cell.Code;
    if (cell.isLearnedRemote()) {
        return QStringLiteral(u"学習コード%1個").arg(cell.CodeCount);
    }
    switch (code[0]) {
    case ' ':
        if (code[1] == ' ') {
            return QStringLiteral(u"なし");
        }
        break;
    case 'X':
        // The range is tested before the sum, so 'W' is quoted as unknown instead of becoming
        // relay 32. Digits sort below letters, so comparing with '9' is enough to pick the right
        // sum.
        if ((code[1] >= '0' && code[1] <= '9') || (code[1] >= 'A' && code[1] <= 'V')) {
            return QStringLiteral(u"リレー%1")
                .arg(code[1] <= '9' ? code[1] - '0' : code[1] - 'A' + 10);
        }
        break;
    case 'G':
        return QStringLiteral(u"切替 %1").arg(cp932::toUnicode(std::string_view(&code[1], 1)));
    case 'R':
        return QStringLiteral(u"外部プログラム");
    case 'Q':
        return QStringLiteral(u"閉じる");
    default:
        break;
    }
    return QStringLiteral(u"不明なコード「%1」")
        .arg(cp932::toUnicode(std::string_view(code.data(), code.size())));
}

} // namespace kiki::panel
