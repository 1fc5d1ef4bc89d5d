#include "CellClipboard.h"

#include "CPanelTable.h"
#include "CellSummary.h"
#include "Cp932.h"
#include "NumberText.h"
#include "PanelTexts.h"
#include "RegisterRules.h"
#include "TypedText.h"

#include <QByteArray>
#include <QMimeData>
#include <algorithm>
#include <string_view>

namespace kiki::editor {
namespace {

using kiki::panel::CellCode;

// A cell's lines stay well under this (nine texts of at most 998 bytes); more is not ours.
constexpr qsizetype MaxClipBytes = 64 * 1024;

bool isLearnedRemote(const CellCode& code) {
    return code[0] >= '0' && code[0] <= '9';
}

void addLine(std::string& out, std::string_view line) {
    out += line;
    out += "\r\n";
}

// The lines of bytes, each ended by CR LF; nothing when a line is not so ended or holds a
// lone CR or LF.
std::optional<std::vector<std::string_view>> linesOf(std::string_view bytes) {
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = bytes.substr(0, end);
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        lines.push_back(line);
        bytes.remove_prefix(end + 2);
    }
    return lines;
}

QString damagedText() {
    return QStringLiteral(
        u"クリップボードのボタンのコマンドが壊れているので、貼り付けられません。");
}

QString textRefusal(const std::string& cp932, const TypedText::Rules& rules, std::string& out) {
    // Loaded, so that what the copied cell held comes back byte for byte.
    TypedText text;
    return text.encode(text.load(cp932), rules, out);
}

} // namespace

QByteArray encodeCell(const kiki::panel::CButtonInfo& cell) {
    CellCode code = cell.GetCode();
    std::string out;
    if (code[0] == 'R') {
        code[1] = '0';
    }
    addLine(out, std::string_view(code.data(), code.size()));
    if (isLearnedRemote(code)) {
        const std::string key = "    " + std::string(code.data(), 2) + "=";
        const auto& ports = kiki::panel::portNames();
        const int port = cell.GetSendPort() >= 0 && cell.GetSendPort() < 4 ? cell.GetSendPort() : 0;
        addLine(out, key + "'" + cell.GetMemo());
        addLine(out, key + "SendPort" + ports[static_cast<size_t>(port)]);
        for (int i = 0; i < cell.GetCodeCount() && i < kiki::panel::TextSlots; ++i) {
            addLine(out, key + cell.GetText(i));
        }
    } else if (code[0] == 'R') {
        addLine(out, "0=" + cell.GetGaibuCommand());
    }
    return QByteArray::fromStdString(out);
}

std::optional<CellClip> decodeCell(const QByteArray& bytes) {
    if (bytes.size() > MaxClipBytes) {
        return std::nullopt;
    }
    const auto lines = linesOf(std::string_view(bytes.constData(), size_t(bytes.size())));
    if (!lines || lines->empty() || lines->front().size() != 4) {
        return std::nullopt;
    }
    CellClip clip;
    std::copy_n(lines->front().begin(), 4, clip.code.begin());
    if (isLearnedRemote(clip.code)) {
        // The memo, the port, then the texts, each after the cell's key.
        const std::string key = "    " + std::string(clip.code.data(), 2) + "=";
        if (lines->size() < 3) {
            return std::nullopt;
        }
        for (size_t i = 1; i < lines->size(); ++i) {
            if (!(*lines)[i].starts_with(key)) {
                return std::nullopt;
            }
        }
        const std::string_view memo = (*lines)[1].substr(key.size());
        const std::string_view port = (*lines)[2].substr(key.size());
        if (!memo.starts_with('\'') || !port.starts_with("SendPort")) {
            return std::nullopt;
        }
        clip.memo = std::string(memo.substr(1));
        const auto& names = kiki::panel::portNames();
        const auto found = std::find(names.begin(), names.end(), port.substr(8));
        if (found == names.end()) {
            return std::nullopt;
        }
        clip.port = static_cast<int>(found - names.begin());
        for (size_t i = 3; i < lines->size(); ++i) {
            clip.texts.emplace_back((*lines)[i].substr(key.size()));
        }
        return clip;
    }
    if (clip.code[0] == 'R') {
        if (lines->size() != 2 || !(*lines)[1].starts_with(std::string{clip.code[1], '='})) {
            return std::nullopt;
        }
        clip.command = std::string((*lines)[1].substr(2));
        return clip;
    }
    if (lines->size() != 1) {
        return std::nullopt;
    }
    return clip;
}

std::unique_ptr<QMimeData> cellMimeData(const kiki::panel::CButtonInfo& cell) {
    auto data = std::make_unique<QMimeData>();
    data->setData(QString::fromLatin1(CellMimeType), encodeCell(cell));
    data->setText(cellSummary(cell));
    return data;
}

ClipboardCell clipboardCell(const QMimeData* data) {
    if (data == nullptr || data->formats().isEmpty() ||
        (data->formats() == QStringList{QStringLiteral("text/plain")} && data->text().isEmpty())) {
        return {std::nullopt, QStringLiteral(u"クリップボードが空です。貼り付けるには、"
                                             u"先にボタンのコマンドをコピーしてください。")};
    }
    if (!data->hasFormat(QString::fromLatin1(CellMimeType))) {
        return {std::nullopt, QStringLiteral(u"クリップボードにあるのはボタンのコマンドではない"
                                             u"ので、貼り付けられません。")};
    }
    std::optional<CellClip> clip = decodeCell(data->data(QString::fromLatin1(CellMimeType)));
    if (!clip) {
        return {std::nullopt, damagedText()};
    }
    return {std::move(clip), QString()};
}

QString registerClip(const CellClip& clip, const kiki::panel::CPanelTable& table,
                     kiki::panel::CButtonInfo& target) {
    const CellCode& code = clip.code;
    if (isLearnedRemote(code)) {
        const int n = static_cast<int>(clip.texts.size());
        if (n == 0) {
            return noCodesText();
        }
        std::vector<std::pair<std::string, std::string>> rows;
        for (const std::string& text : clip.texts) {
            rows.push_back(splitLearnedText(text));
            const std::string& codeText = rows.back().second;
            if (codeText.size() < MinCodeTextBytes) {
                return unlearnedCodeText();
            }
            // A learned code is hexadecimal digits; a control byte in it is damage, and
            // the host reading the table file would stop at a NUL or a Ctrl-Z.
            if (std::any_of(codeText.begin(), codeText.end(),
                            [](char c) { return static_cast<unsigned char>(c) < 0x20; })) {
                return damagedText();
            }
        }
        if (QString refusal = learnedRemoteIndexRefusal(target.GetIndex()); !refusal.isEmpty()) {
            return refusal;
        }
        if (n > kiki::panel::MaxCodes) {
            return tooManyCodesText(n);
        }
        std::string memo;
        if (QString refusal = textRefusal(
                clip.memo, {QStringLiteral(u"メモ"), MaxCellMemoBytes, false, false}, memo);
            !refusal.isEmpty()) {
            return refusal;
        }
        std::vector<std::string> texts;
        for (int i = 0; i < n; ++i) {
            const auto& [rowMemo, rowCode] = rows[static_cast<size_t>(i)];
            if (rowCode.size() >= MaxLearnedTextBytes) {
                return QStringLiteral(u"%1番目のデータが長すぎます（%2バイト）。")
                    .arg(i + 1)
                    .arg(rowCode.size());
            }
            std::string stored;
            if (QString refusal =
                    textRefusal(rowMemo,
                                {QStringLiteral(u"%1番目のデータのメモ").arg(i + 1),
                                 MaxLearnedTextBytes - 1 - rowCode.size(), true, true},
                                stored);
                !refusal.isEmpty()) {
                return refusal;
            }
            texts.push_back(stored + '\t' + rowCode);
        }
        // The sending option as the command editor's boxes would keep it for that many codes.
        char modifier = ' ';
        if (n == 1 && (code[3] == '+' || code[3] == '-')) {
            modifier = code[3];
        } else if (n >= 2 && code[3] == 'N') {
            modifier = 'N';
        }
        const std::string key = kiki::panel::learnedRemoteKey(target.GetIndex());
        target.SetSendPort(clip.port);
        target.PutCode({key[0], key[1], ' ', modifier});
        target.ClearData();
        target.AddLine("'" + memo);
        for (const std::string& text : texts) {
            target.AddLine(text);
        }
        return {};
    }
    switch (code[0]) {
    case ' ':
        target.PutCode({' ', ' ', ' ', ' '});
        return {};
    case 'Q':
        target.PutCode({'Q', ' ', ' ', ' '});
        return {};
    case 'X': {
        // Read as the command editor shows the byte and reads its field back.
        const QString shown = relayNumberText(code[1]);
        const std::optional<int> number =
            shown.trimmed().isEmpty() ? 0 : kiki::parseNumberText(shown, 0, 31);
        if (!number) {
            return QStringLiteral(u"リレー番号が不正です。") +
                   kiki::numberRangeMessage(QStringLiteral(u"リレー番号"), 0, 31);
        }
        const char relay = static_cast<char>(*number < 10 ? '0' + *number : 'A' + *number - 10);
        const char action = code[3] == ' ' || code[3] == '-' ? code[3] : '&';
        target.PutCode({'X', relay, ' ', action});
        return {};
    }
    case 'G': {
        const char id = code[1];
        const bool ok =
            (id >= '0' && id <= '9') || (id >= 'A' && id <= 'Z') || (id >= 'a' && id <= 'z');
        if (!ok) {
            return panelCodeRefusedText(kiki::cp932::toUnicode(std::string(1, id)));
        }
        target.PutCode({'G', id, ' ', ' '});
        return {};
    }
    case 'R': {
        std::string command;
        if (QString refusal = textRefusal(
                clip.command,
                {QStringLiteral(u"外部プログラムのコマンド"), MaxCommandLineBytes, false, false},
                command);
            !refusal.isEmpty()) {
            return refusal;
        }
        if (command.size() < 2) {
            return QStringLiteral(u"外部プログラムのコマンドが短すぎます（%1バイト）。"
                                  u"2バイト以上にしてください。")
                .arg(command.size());
        }
        if (QString refusal = externalProgramRefusal(table, target); !refusal.isEmpty()) {
            return refusal;
        }
        target.PutCode({'R', ' ', ' ', ' '});
        target.ClearData();
        target.SetGaibuCommand(command);
        return {};
    }
    default:
        return damagedText();
    }
}

} // namespace kiki::editor
