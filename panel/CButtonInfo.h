#pragma once
// One button cell of a panel: its four-byte code and the texts some commands carry.
// All texts are CP932 byte strings.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace kiki::panel {

using CellCode = std::array<char, 4>;

// Command kinds and their names in the command editor, in list order.
struct CommandKind {
    char kind;
    const char* nameUtf8;
};
inline constexpr std::array<CommandKind, 6> CommandTable{{
    {' ', "なし"},
    {'X', "リレー"},
    {'#', "学習リモコン送信"}, // never stored: a learned-remote code starts with its key digit
    {'G', "パネル切替"},
    {'R', "外部プログラムの実行"},
    {'Q', "閉じる"},
}};

inline constexpr int MaxCodes = 9;
inline constexpr int TextSlots = 10;

// The learned-remote key of a cell: its index as "%02X". Only 0..159 give a key that
// starts with a digit.
std::string learnedRemoteKey(int index);
inline constexpr int MaxLearnedRemoteIndex = 159;

class CButtonInfo {
public:
    CellCode Code{' ', ' ', ' ', ' '};
    int32_t CodeCount = 0;
    int32_t SendPort = 0;
    std::array<std::string, TextSlots> Texts;
    std::string Memo;
    int32_t Index = 0;

    void SetCode(const CellCode& code, int32_t index) {
        Code = code;
        Index = index;
    }
    void PutCode(const CellCode& code) { Code = code; }
    CellCode GetCode() const { return Code; }

    // Stores one value line of the Buffalo section: a memo ("'..."), a port
    // ("SendPort" + port name) or a learned-code text. False once nine codes are held.
    bool AddLine(std::string_view value);

    void SetGaibuCommand(std::string_view commandLine) { Texts[0] = std::string(commandLine); }
    const std::string& GetGaibuCommand() const { return Texts[0]; }

    const std::string& GetMemo() const { return Memo; }
    int32_t GetSendPort() const { return SendPort; }
    void SetSendPort(int32_t port) { SendPort = port; }
    int32_t GetCodeCount() const { return CodeCount; }
    const std::string& GetText(int slot) const { return Texts.at(static_cast<size_t>(slot)); }
    int32_t GetIndex() const { return Index; }

    // Empties the texts and the memo; keeps the code and the port.
    void ClearData();

    // Whether the code is a command a device panel has. A code starting with '+' is
    // turned into an empty cell (its first two bytes become spaces) and passes.
    bool IsPanelCommand();

    // Drops what the cell's kind does not use.
    void Tidy();

    bool isLearnedRemote() const { return Code[0] >= '0' && Code[0] <= '9'; }
};

} // namespace kiki::panel
