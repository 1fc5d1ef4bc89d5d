/*
 * Fills a button cell from text lines and later judges and trims it by the first bytes of its
 * code. AddLine appends code texts, with CodeCount as both their number and the next free slot.
 * IsPanelCommand can rewrite the code, so it belongs before Tidy, which chooses what to keep from
 * that code.
 */
#include "CButtonInfo.h"

#include "PanelTexts.h"

#include <cstdio>

namespace kiki::panel {

std::string learnedRemoteKey(int index) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "%02X", static_cast<unsigned>(index));
    return buf;
}

bool CButtonInfo::AddLine(std::string_view value) {
    if (CodeCount >= MaxCodes) {
        return false;
    }
    if (!value.empty() && value.front() == '\'') {
        Memo = std::string(value.substr(1));
    } else if (value.substr(0, 8) == "SendPort") {
        // The prefix match guarantees eight characters, so substr cannot throw; an unknown or
        // missing port name leaves port 0.
        const std::string_view name = value.substr(8, 4);
        SendPort = 0;
        const auto& names = portNames();
        for (size_t i = 0; i < names.size(); ++i) {
            if (name == names[i]) {
                SendPort = static_cast<int32_t>(i);
                break;
            }
        }
    } else {
        Texts[static_cast<size_t>(CodeCount)] = std::string(value);
        ++CodeCount;
    }
    return true;
}

const CellTexts::Slots& CellTexts::none() {
    static const Slots empty;
    return empty;
}

void CButtonInfo::ClearData() {
    Texts.clear();
    CodeCount = 0;
    Memo.clear();
}

bool CButtonInfo::IsPanelCommand() {
    const char c0 = Code[0];
    if (c0 == ' ' && Code[1] == ' ') {
        return true;
    }
    if (c0 == 'X' || c0 == 'Q' || c0 == 'G' || c0 == 'R') {
        return true;
    }
    if (c0 >= '0' && c0 <= '9') {
        return true;
    }
    if (c0 == '+') {
        Code[0] = ' ';
        Code[1] = ' ';
        return true;
    }
    return false;
}

// A learned-remote cell keeps everything unless it holds no codes, when only its code is blanked.
// Other kinds lose memo and texts, except slot 0 of an 'R' cell, its command line.
void CButtonInfo::Tidy() {
    if (isLearnedRemote()) {
        if (CodeCount == 0) {
            Code = {' ', ' ', ' ', ' '};
        }
        return;
    }
    CodeCount = 0;
    Memo.clear();
    Texts.clear(Code[0] == 'R' ? 1 : 0);
}

} // namespace kiki::panel
