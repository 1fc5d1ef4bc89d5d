#pragma once
// The control input: one command a line on standard input, each answered on standard output.
#include "Unit.h"

#include <string>

namespace sim {

struct Devices {
    Unit& unit;
    Pty& relay;
};

// Prints one line on standard output at once.
void reply(const std::string& line);

// Runs the commands of every complete line in `pending` and removes them; false once
// "quit" was given.
bool runControl(std::string& pending, Devices devices);

} // namespace sim
