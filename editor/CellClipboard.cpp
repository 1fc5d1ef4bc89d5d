/*
 * Carries one cell's command through the clipboard. Copying writes the cell as CR LF lines under a
 * private MIME type, with a readable summary as plain text beside it. Pasting goes the other way
 * in two steps: clipboardCell checks what the clipboard holds and has decodeCell parse it
 * strictly, then registerClip rebuilds an editor command and passes it to storeCommand, so pasted
 * data meets the same rules as typed data. encodeCell and decodeCell must agree on the line
 * layout.
 */
#include "CellClipboard.h"

#include "CPanelTable.h"
#include "CellSummary.h"
#include "Cp932.h"
#include "PanelTexts.h"
#include "RegisterRules.h"

#include <QByteArray>
#include <QMimeData>
#include <algorithm>
#include <string_view>

namespace kiki::editor {
namespace {

using kiki::panel::CellCode;

// A cell's lines stay well under this (nine texts of at most 998 bytes); more is not ours.
constexpr qsizetype MaxClipBytes = 64 * 1024;

// A digit in first place marks a learned remote command; the other kinds start with a letter or a
// blank.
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
    // The views point into the caller's bytes, which must outlive them. Empty input gives an empty
    // list rather than nullopt, so decodeCell tests for that separately.
    std::vector<std::string_view> lines;
    while (!bytes.empty()) {
        const size_t end = bytes.find("\r\n");
        if (end == std::string_view::npos) {
            return std::nullopt;
        }
        const std::string_view line = bytes.substr(0, end);
        // The search stops at the first CR LF, but a lone CR or LF can still precede it:
        // "a\nb\r\n" is refused here.
        if (line.find_first_of("\r\n") != std::string_view::npos) {
            return std::nullopt;
        }
        lines.push_back(line);
        bytes.remove_prefix(end + 2);
    }
    return lines;
}

QString damagedText() {
    return QStringLiteral(u"クリップボードのセルのコマンドが壊れているので、貼り付けられません。");
}

} // namespace

QByteArray encodeCell(const kiki::panel::CButtonInfo& cell) {
    CellCode code = cell.GetCode();
    std::string out;
    // The clip holds one external command, written below under the key "0=", so the second
    // character is set to '0' to match. decodeCell insists that the two agree.
    if (code[0] == 'R') {
        code[1] = '0';
    }
    addLine(out, std::string_view(code.data(), code.size()));
    if (isLearnedRemote(code)) {
        // A code starting with "12" gives the key "    12=", which then leads the memo, port and
        // text lines.
        const std::string key = "    " + std::string(code.data(), 2) + "=";
        const auto& ports = kiki::panel::portNames();
        // A port outside 0 to 3 is written as port 0, which keeps the index into ports valid.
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
    // The first line is the bare cell code and must be exactly four bytes, since four are copied
    // into clip.code below.
    if (!lines || lines->empty() || lines->front().size() != 4) {
        return std::nullopt;
    }
    CellClip clip;
    std::copy_n(lines->front().begin(), 4, clip.code.begin());
    if (isLearnedRemote(clip.code)) {
        // The memo, the port, then the texts, each after the cell's key.
        const std::string key = "    " + std::string(clip.code.data(), 2) + "=";
        // The code, memo and port lines are required; text lines may be absent.
        if (lines->size() < 3) {
            return std::nullopt;
        }
        // With the key confirmed on each line, the substr calls below cannot start past a line's
        // end.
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
        // 8 is the length of "SendPort"; what follows must equal a port name in full, and its
        // position in the list becomes the port index.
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
        // After "R0" in the code the second line must begin with "0=". The command is what follows
        // those two characters and may be empty.
        if (lines->size() != 2 || !(*lines)[1].starts_with(std::string{clip.code[1], '='})) {
            return std::nullopt;
        }
        clip.command = std::string((*lines)[1].substr(2));
        return clip;
    }
    // Other kinds are complete in their four characters, so any further line means damage. Whether
    // the kind is a known one is left to registerClip.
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
    // A clipboard offering nothing but an empty plain text also counts as empty, so the user is
    // told to copy first rather than that the content is of the wrong kind.
    if (data == nullptr || data->formats().isEmpty() ||
        (data->formats() == QStringList{QStringLiteral("text/plain")} && data->text().isEmpty())) {
        return {std::nullopt, QStringLiteral(u"クリップボードが空です。貼り付けるには、"
                                             u"先にセルのコマンドをコピーしてください。")};
    }
    if (!data->hasFormat(QString::fromLatin1(CellMimeType))) {
        return {std::nullopt, QStringLiteral(u"クリップボードにあるのはセルのコマンドではない"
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
    // The command as the command editor would show it for the copied cell.
    const CellCode& code = clip.code;
    CellCommand command;
    if (isLearnedRemote(code)) {
        command.kind = '#';
        command.memo = CellText::bytes(clip.memo);
        command.port = clip.port;
        command.option = code[3];
        for (const std::string& text : clip.texts) {
            // Each stored text carries a memo and a code together; the editor's rows hold them
            // apart.
            auto [memo, codeText] = splitLearnedText(text);
            command.rows.push_back({CellText::bytes(memo), std::move(codeText)});
        }
    } else {
        switch (code[0]) {
        case ' ':
        case 'Q':
            command.kind = code[0];
            break;
        case 'X':
            command.kind = 'X';
            // For relay cells the second character encodes the relay number and the fourth the
            // action.
            command.relayNumber = relayNumberText(code[1]);
            command.relayAction = code[3];
            break;
        case 'G': {
            command.kind = 'G';
            // The panel name is a single CP932 byte. One that converts to nothing becomes "?", so
            // storeCommand is given a visible name to judge instead of an empty one.
            const QString name = kiki::cp932::toUnicode(std::string(1, code[1]));
            command.panelName = name.isEmpty() ? QStringLiteral("?") : name;
            break;
        }
        case 'R':
            command.kind = 'R';
            command.command = CellText::bytes(clip.command);
            break;
        // decodeCell lets any first character through, so an unknown kind is caught here, before
        // target is passed on.
        default:
            return damagedText();
        }
    }
    const StoreRefusal refusal = storeCommand(command, &table, target);
    // A code that was never learned is refused as in the editor; any other fault in a code
    // is damage to the copied data.
    if (refusal.field == StoreRefusal::Field::RowCode && refusal.text != unlearnedCodeText()) {
        return damagedText();
    }
    // Empty when storeCommand raised no objection; otherwise its own wording reaches the user, for
    // example for a fault outside the code rows.
    return refusal.text;
}

} // namespace kiki::editor
