#pragma once
// kikipanel-sim's command line, and the hexadecimal texts of its options and commands.
#include "Unit.h"

#include <optional>
#include <string>

namespace sim {

struct Options {
    std::string linkRemocon, linkRelay, logPath = "-";
    long baud = 0, relayBaud = 0, learnDelay = 2000, frameBytes = FrameBytes;
    Mode mode = Mode::Normal;
    std::string code; // the learned code, 240 bytes; empty: the default
};

// Parses the arguments into o. Returns an exit status when the program should end at once
// (--help: 0; wrong usage: 2, after saying why on stderr).
std::optional<int> parseOptions(int argc, char** argv, Options& o);

std::string hex(const std::string& bytes);
// Bytes of hexadecimal digits (blanks ignored); nothing when a digit is not one.
std::optional<std::string> unhex(const std::string& text);

} // namespace sim
