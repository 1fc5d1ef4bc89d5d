/*
 * Checks the command entered for a panel cell and, if nothing is wrong, stores it in the cell.
 * storeCommand chooses the rules by the command's kind and hands the two longer cases to
 * storeLearnedRemote and storeExternalProgram. Every check comes before the first change to the
 * cell, so a refused command leaves it as it was. A refusal carries the message, the field at
 * fault and, for learned codes, the row; a default StoreRefusal means that the command was stored.
 */
#include "RegisterRules.h"

#include "CButtonInfo.h"
#include "CPanelTable.h"
#include "Cp932.h"
#include "Folders.h"
#include "NumberText.h"
#include "RelayPort.h"

#include <QFileInfo>
#include <algorithm>

#include <vector>

namespace kiki::editor {

// Splits at tabs and skips empty pieces: "memo, tab, code" gives both parts, and two tabs in a row
// count as one. A leading tab means an empty memo, so the first piece is then the code. Text
// without a tab is taken as a memo with no code, and pieces after the code are ignored.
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

// The first number is the limit and the second the present count; arg fills the lowest-numbered
// marker first, so the calls must keep this order.
QString tooManyCodesText(int count) {
    return QStringLiteral(u"学習コードは１つのセルに%1個までです（今は%2個）。"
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

bool panelExists(const QString& code) {
    // Anything but a single UTF-16 unit is turned down before it can become part of a file name.
    if (code.size() != 1) {
        return false;
    }
    const QString name = QStringLiteral(u"機器操作%1.tbl").arg(code);
    return QFileInfo(kiki::folders::findIgnoringCase(kiki::folders::workFolder(), name)).isFile();
}

QString notYetText() {
    return QStringLiteral(u"（まだありません）");
}

// An empty string means that the cell may be used. Both ends count: 0 and MaxLearnedRemoteIndex
// are accepted.
QString learnedRemoteIndexRefusal(int index) {
    if (index >= 0 && index <= kiki::panel::MaxLearnedRemoteIndex) {
        return {};
    }
    // Keys from "A0" on start with a letter and would not be read as learned codes.
    return QStringLiteral(u"このセル（%1番）には学習リモコン送信を登録できません。"
                          u"登録できるのは0番から%2番までのセルです。")
        .arg(index)
        .arg(kiki::panel::MaxLearnedRemoteIndex);
}

QString externalProgramRefusal(const kiki::panel::CPanelTable& table,
                               const kiki::panel::CButtonInfo& cell) {
    // Each such cell needs a key letter of its own: the panel could not be saved.
    int others = 0;
    // The cell itself is left out by address, so an external program can be replaced by another
    // when the table is full. This works only if cell is the table's own element; for a copy, the
    // original would be counted.
    for (const auto& b : table.Buttons) {
        others += &b != &cell && b.GetCode()[0] == 'R' ? 1 : 0;
    }
    return others >= kiki::panel::MaxExternalPrograms ? kiki::panel::tooManyExternalProgramsText()
                                                      : QString();
}

// 'A' to 'V' stand for 10 to 31, the reverse of what storeCommand writes; other bytes are shown as
// the character they are.
QString relayNumberText(char byte) {
    if (byte >= 'A' && byte <= 'V') {
        return QString::number(byte - 'A' + 10);
    }
    return kiki::cp932::toUnicode(std::string(1, byte));
}

// Only a pointer to the field is kept, so the field must outlive the returned object.
CellText CellText::typed(const TypedText& field, const QString& shown) {
    CellText t;
    t.field_ = &field;
    t.shown_ = shown;
    return t;
}

CellText CellText::bytes(const std::string& cp932) {
    CellText t;
    t.bytes_ = cp932;
    return t;
}

// Typed text is encoded by the field it was entered in. Stored bytes pass through a temporary
// field first, so that the same rules apply to both.
QString CellText::encode(const TypedText::Rules& rules, std::string& out) const {
    if (field_ != nullptr) {
        return field_->encode(shown_, rules, out);
    }
    TypedText loaded;
    return loaded.encode(loaded.load(bytes_), rules, out);
}

namespace {

using Field = StoreRefusal::Field;

StoreRefusal refused(QString text, Field field = Field::None, int row = -1) {
    return {std::move(text), field, row};
}

StoreRefusal storeLearnedRemote(const CellCommand& c, kiki::panel::CButtonInfo& cell) {
    const int n = static_cast<int>(c.rows.size());
    if (n == 0) {
        return refused(noCodesText());
    }
    // Rows are examined in order and the first bad one is reported. The refusal's row counts from
    // 0, while the messages count from 1.
    for (int i = 0; i < n; ++i) {
        const std::string& code = c.rows[static_cast<size_t>(i)].code;
        if (code.size() < MinCodeTextBytes) {
            return refused(unlearnedCodeText(), Field::RowCode, i);
        }
        // A learned code is hexadecimal digits; a control byte in it is damage, and the host
        // reading the table file would stop at a NUL or a Ctrl-Z.
        if (std::any_of(code.begin(), code.end(),
                        [](char ch) { return static_cast<unsigned char>(ch) < 0x20; })) {
            return refused(QStringLiteral(u"%1番目のデータが壊れています（制御文字があります）。"
                                          u"学習し直してください。")
                               .arg(i + 1),
                           Field::RowCode, i);
        }
    }
    const int index = cell.GetIndex();
    if (QString refusal = learnedRemoteIndexRefusal(index); !refusal.isEmpty()) {
        return refused(refusal);
    }
    if (n > kiki::panel::MaxCodes) {
        return refused(tooManyCodesText(n));
    }
    std::string memo;
    if (QString refusal =
            c.memo.encode({QStringLiteral(u"メモ"), MaxCellMemoBytes, false, false}, memo);
        !refusal.isEmpty()) {
        return refused(refusal, Field::Memo);
    }
    // The lines are collected here and not added to the cell yet, as a later row may still be
    // refused.
    std::vector<std::string> texts;
    for (int i = 0; i < n; ++i) {
        const CellCommand::Row& row = c.rows[static_cast<size_t>(i)];
        // A code must leave room for the tab. This also keeps the unsigned subtraction below from
        // wrapping: a code one byte under the limit leaves a memo of 0 bytes.
        if (row.code.size() >= MaxLearnedTextBytes) {
            return refused(QStringLiteral(u"%1番目のデータが長すぎます（%2バイト）。")
                               .arg(i + 1)
                               .arg(row.code.size()),
                           Field::RowMemo, i);
        }
        std::string rowMemo;
        if (QString refusal =
                row.memo.encode({QStringLiteral(u"%1番目のデータのメモ").arg(i + 1),
                                 MaxLearnedTextBytes - 1 - row.code.size(), true, true},
                                rowMemo);
            !refusal.isEmpty()) {
            return refused(refusal, Field::RowMemo, i);
        }
        // The tab is written even after an empty memo; splitLearnedText relies on that leading tab
        // to tell a code from a memo.
        texts.push_back(rowMemo + '\t' + row.code);
    }
    // One code may repeat or be held down; several may wait for the next button.
    char option = ' ';
    // An option that does not suit the number of codes is dropped without a refusal: '+' with
    // three codes becomes a space.
    if (n == 1 && (c.option == '+' || c.option == '-')) {
        option = c.option;
    } else if (n >= 2 && c.option == 'N') {
        option = 'N';
    }
    const std::string key = kiki::panel::learnedRemoteKey(index);
    cell.SetSendPort(c.port);
    cell.PutCode({key[0], key[1], ' ', option});
    cell.ClearData();
    // The cell's memo is the first line, marked by an apostrophe and present even when empty; the
    // codes follow in row order.
    cell.AddLine("'" + memo);
    for (const std::string& text : texts) {
        cell.AddLine(text);
    }
    return {};
}

StoreRefusal storeExternalProgram(const CellCommand& c, const kiki::panel::CPanelTable* table,
                                  kiki::panel::CButtonInfo& cell) {
    std::string command;
    if (QString refusal = c.command.encode(
            {QStringLiteral(u"外部プログラムのコマンド"), MaxCommandLineBytes, false, false},
            command);
        !refusal.isEmpty()) {
        return refused(refusal, Field::Command);
    }
    // The host takes a shorter line for no command at all.
    if (command.size() < 2) {
        return refused(QStringLiteral(u"外部プログラムのコマンドが短すぎます（%1バイト）。"
                                      u"2バイト以上にしてください。")
                           .arg(command.size()),
                       Field::Command);
    }
    // Without a table there is nothing to count against, and the limit on external programs is not
    // checked.
    if (table != nullptr) {
        if (QString refusal = externalProgramRefusal(*table, cell); !refusal.isEmpty()) {
            return refused(refusal);
        }
    }
    cell.PutCode({'R', ' ', ' ', ' '});
    cell.ClearData();
    cell.SetGaibuCommand(command);
    return {};
}

} // namespace

StoreRefusal storeCommand(const CellCommand& c, const kiki::panel::CPanelTable* table,
                          kiki::panel::CButtonInfo& cell) {
    switch (c.kind) {
    case ' ':
    case 'Q':
        cell.PutCode({c.kind, ' ', ' ', ' '});
        return {};
    case '#':
        return storeLearnedRemote(c, cell);
    case 'G': {
        const QString& name = c.panelName;
        if (name.isEmpty()) {
            return refused(panelCodeMissingText(), Field::PanelName);
        }
        // isLetterOrNumber alone would also accept kana and full-width letters such as U+FF21. The
        // ASCII limit keeps them out and makes the cast to char below lossless.
        if (name.size() != 1 || name[0].unicode() >= 0x80 || !name[0].isLetterOrNumber()) {
            return refused(panelCodeRefusedText(name), Field::PanelName);
        }
        cell.PutCode({'G', static_cast<char>(name[0].unicode()), ' ', ' '});
        return {};
    }
    case 'R':
        return storeExternalProgram(c, table, cell);
    case 'X': {
        // An entry that gives no number is refused before any byte is worked out.
        const std::optional<int> number = kiki::device::relayNumberInField(c.relayNumber);
        if (!number) {
            return refused(kiki::device::relayNumberRefusedText(), Field::RelayNumber);
        }
        // One character holds the number: 7 becomes '7' and 12 becomes 'A' + 2 = 'C'.
        const char relay = static_cast<char>(*number < 10 ? '0' + *number : 'A' + *number - 10);
        // An action other than a space or '-' is stored as '&' and not refused.
        const char action = c.relayAction == ' ' || c.relayAction == '-' ? c.relayAction : '&';
        cell.PutCode({'X', relay, ' ', action});
        return {};
    }
    default:
        return refused(QStringLiteral(u"このコマンドは登録できません。"));
    }
}

} // namespace kiki::editor
