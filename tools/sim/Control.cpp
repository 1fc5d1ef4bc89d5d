/*
 * Turns lines of text into actions on the two simulated devices and prints the answers. The caller
 * owns the input buffer and keeps adding to it between calls; runControl consumes whole lines and
 * leaves a partial one for the next call. All answers pass through reply.
 */
#include "Control.h"

#include "Options.h"

#include <cstdio>
#include <sstream>

namespace sim {
namespace {

// The blanks inside a setting become commas so that it counts as one word: "115200 8N1 none" gives
// "115200,8N1,none".
std::string lineWords(const Pty& dev) {
    std::string s = dev.name();
    for (std::string line : dev.lineAtEachByte()) {
        for (char& c : line) {
            c = c == ' ' ? ',' : c;
        }
        s += ' ' + line;
    }
    return s;
}

} // namespace

void reply(const std::string& line) {
    std::fputs(line.c_str(), stdout);
    std::fputc('\n', stdout);
    // Output to a pipe is block-buffered, so without the flush a waiting script would not see the
    // answer.
    std::fflush(stdout);
}

bool runControl(std::string& pending, Devices d) {
    size_t eol;
    while ((eol = pending.find('\n')) != std::string::npos) {
        std::istringstream line(pending.substr(0, eol));
        pending.erase(0, eol + 1);
        std::string cmd, arg;
        // Words beyond the second are ignored, and a missing argument leaves arg empty.
        line >> cmd >> arg;
        if (cmd == "learn") {
            reply(d.unit.sendFrame() ? "ok" : "error no learn pending");
        } else if (cmd == "mode") {
            const auto m = modeOf(arg);
            if (m) {
                d.unit.mode = *m;
            }
            reply(m ? "ok" : "error unknown mode");
        } else if (cmd == "frame-hex") {
            const auto bytes = unhex(arg);
            // The size counts decoded bytes, half the number of digits.
            const bool ok = bytes && bytes->size() == CodeBytes;
            if (ok) {
                d.unit.code = *bytes;
            }
            reply(ok ? "ok" : "error 480 digits wanted");
        } else if (cmd == "dump") {
            reply("remocon " + hex(d.unit.dev.received()));
            reply("relay " + hex(d.relay.received()));
            // Marks the end of an answer of several lines.
            reply("end");
        } else if (cmd == "lines") {
            reply(lineWords(d.unit.dev));
            reply(lineWords(d.relay));
            reply("end");
        } else if (cmd == "clear") {
            d.unit.dev.clearReceived();
            d.relay.clearReceived();
            reply("ok");
        } else if (cmd == "quit") {
            // Lines after "quit" stay in the buffer unread.
            return false;
        } else if (!cmd.empty()) {
            // A blank line gets no answer.
            reply("error unknown command");
        }
    }
    return true;
}

} // namespace sim
