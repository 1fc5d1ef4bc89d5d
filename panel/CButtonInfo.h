#pragma once
// One button cell of a panel: its four-byte code and the texts some commands carry.
// All texts are CP932 byte strings.
#include <array>
#include <cstdint>
#include <memory>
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

// The text slots of a cell, used as an array of TextSlots strings. Most cells of a large
// panel hold no text at all, so the strings are made at the first write to one of them: a
// grid of thousands of empty cells then costs a pointer per cell, not ten strings.
class CellTexts {
public:
    using Slots = std::array<std::string, TextSlots>;
    using iterator = Slots::iterator;
    using const_iterator = Slots::const_iterator;

    CellTexts() = default;
    CellTexts(const CellTexts& other)
        : slots_(other.slots_ ? std::make_unique<Slots>(*other.slots_) : nullptr) {}
    CellTexts& operator=(const CellTexts& other) {
        if (this != &other) {
            slots_ = other.slots_ ? std::make_unique<Slots>(*other.slots_) : nullptr;
        }
        return *this;
    }
    CellTexts(CellTexts&&) noexcept = default;
    CellTexts& operator=(CellTexts&&) noexcept = default;
    ~CellTexts() = default;

    std::string& operator[](size_t slot) { return storage()[slot]; }
    const std::string& operator[](size_t slot) const { return view()[slot]; }
    const std::string& at(size_t slot) const { return view().at(slot); }
    static constexpr size_t size() { return TextSlots; }

    iterator begin() { return storage().begin(); }
    iterator end() { return storage().end(); }
    const_iterator begin() const { return view().begin(); }
    const_iterator end() const { return view().end(); }

    // Empties the slots from `first` on.
    void clear(size_t first = 0) {
        if (slots_) {
            for (size_t i = first; i < TextSlots; ++i) {
                (*slots_)[i].clear();
            }
        }
    }

    bool operator==(const CellTexts& other) const { return view() == other.view(); }

private:
    static const Slots& none();
    Slots& storage() {
        if (!slots_) {
            slots_ = std::make_unique<Slots>();
        }
        return *slots_;
    }
    const Slots& view() const { return slots_ ? *slots_ : none(); }

    std::unique_ptr<Slots> slots_;
};

class CButtonInfo {
public:
    CellCode Code{' ', ' ', ' ', ' '};
    int32_t CodeCount = 0;
    int32_t SendPort = 0;
    CellTexts Texts;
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
