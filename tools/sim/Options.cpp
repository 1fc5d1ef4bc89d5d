/*
 * Turns the command line into an Options and converts between bytes and hexadecimal text.
 * parseOptions reads the arguments as pairs of name and value and stores most values as it meets
 * them. The learned code is held back as text until all arguments are read, then decoded with
 * unhex and checked for length. Errors go through usage, whose result becomes the exit status. The
 * control commands use hex and unhex too.
 */
#include "Options.h"

#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace sim {
namespace {

// The defaults named here repeat the initial values in Options, such as 2000 for the learn delay,
// so the two must be changed together.
const char* const Help = R"(Usage: kikipanel-sim [OPTIONS]

Plays the learning remote-control unit and the relay board on two pseudo-terminals.
On start it prints one line per device, then "ready":
  remocon /dev/pts/N
  relay /dev/pts/M
  ready

Options:
  --link-remocon PATH   also make PATH a symbolic link to the unit's device
  --link-relay PATH     also make PATH a symbolic link to the relay board's device
  --baud N              pace the unit's bytes, both ways, at N baud (10 bits a byte);
                        0 (default) passes them at once
  --relay-baud N        the same for the relay board (default 0)
  --mode MODE           how the unit behaves (default normal):
      normal        'i' -> 'Y'; 'r' -> 'Y' then the learned frame; 't' -> 'Y',
                    port byte '1'..'4' -> 'Y', 240 code bytes -> 'E'
      silent        never answers
      silent-port   answers 't', then stays silent after the port byte
      silent-code   answers 't' and the port byte, then stays silent after the code
      wrong-answer  answers 'N' to 'i', 'r' and 't'
      wrong-port    answers 'Y' to 't', 'N' to the port byte
      wrong-end     answers 'N' instead of 'E' after the code
      bad-start     the learned frame begins with 'X' instead of 'S'
      bad-end       the learned frame ends with 'X' instead of 'E'
      partial-frame sends only the first 121 bytes of the learned frame
      hang-up       after 'r' answers 'Y' and half a frame, then hangs up; after 't'
                    hangs up at once (the unit's device is gone afterwards)
  --learn-delay MS      send the learned frame MS after 'r' (default 2000); -1 waits for
                        the control command "learn"
  --frame-hex HEX       the learned code: 480 hexadecimal digits (default: bytes 00 to EF)
  --frame-file FILE     the learned code from FILE: 480 hexadecimal digits (blanks
                        ignored) or 240 raw bytes
  --frame-bytes N       send only the first N bytes of the 242-byte frame
  --log FILE            log every byte received (and sent) with a monotonic timestamp in
                        seconds: "<time> remocon rx 74"; after a received byte whose line
                        settings differ from the previous one's, "<time> remocon line
                        115200 8N1 none"; "-" (default) is stderr
  --help                this text

Control input (standard input, one command a line; each is answered on standard output):
  learn                 send the learned frame now (answer "ok" or "error ...")
  mode MODE             change the unit's behaviour
  frame-hex HEX         change the learned code
  dump                  "remocon HEX", "relay HEX" (every byte received so far), "end"
  lines                 the line settings the program had set when each of those bytes
                        had fully arrived, one word per byte: "remocon 115200,8N1,none
                        ...", "relay ...", "end" (a pseudo-terminal always reports 8 data
                        bits and no parity)
  clear                 forget the bytes received so far
  quit                  end
A closed standard input is not an end: the simulator runs until quit or a signal.
)";

// Accepts a decimal number only if it fills the rest of the text: "12x" fails because end stops at
// the x, and an empty text because end never moves. Overflow shows only in errno, which is why it
// is cleared first. v is written even on failure.
bool parseLong(const char* s, long& v) {
    char* end = nullptr;
    errno = 0;
    v = std::strtol(s, &end, 10);
    return errno == 0 && end != s && *end == '\0';
}

// Returns the status for wrong usage, so that a caller can report and leave in one statement.
int usage(const std::string& message) {
    std::fprintf(stderr, "kikipanel-sim: %s\nRun kikipanel-sim --help for the options.\n",
                 message.c_str());
    return 2;
}

} // namespace

std::string hex(const std::string& bytes) {
    static const char* const digits = "0123456789ABCDEF";
    std::string s;
    // The unsigned type matters: with a signed char, a byte from 80 up would give a negative
    // index. Byte 1F gives digits[1] and digits[15], thus "1F".
    for (const unsigned char c : bytes) {
        s.push_back(digits[c >> 4]);
        s.push_back(digits[c & 15]);
    }
    return s;
}

// Blanks are removed before pairing, so a line break may even fall between the two digits of a
// byte. An empty text gives an empty string, not nothing, so callers check the length themselves.
std::optional<std::string> unhex(const std::string& text) {
    std::string digits;
    for (const char c : text) {
        // isspace is undefined for negative values, hence the cast.
        if (!std::isspace(static_cast<unsigned char>(c))) {
            digits.push_back(c);
        }
    }
    if (digits.size() % 2 != 0) {
        return std::nullopt;
    }
    std::string bytes;
    for (size_t i = 0; i < digits.size(); i += 2) {
        char* end = nullptr;
        const std::string pair = digits.substr(i, 2);
        const long v = std::strtol(pair.c_str(), &end, 16);
        // Parsing that stops early, as after the 1 in "1G", makes the whole text invalid.
        if (end != pair.c_str() + 2) {
            return std::nullopt;
        }
        bytes.push_back(static_cast<char>(v));
    }
    return bytes;
}

// When an option is repeated, the last one wins. On an early return o may already hold the values
// read before the error, so it should be used only when nothing is returned.
std::optional<int> parseOptions(int argc, char** argv, Options& o) {
    std::string frameHex, frameFile;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--help" || a == "-h") {
            std::fputs(Help, stdout);
            return 0;
        }
        // Every option from here on needs a value, so a last word without one is refused before
        // its name is even looked up. That is why the message names both causes.
        if (i + 1 >= argc) {
            return usage("unknown option or missing value: " + a);
        }
        // The next word is taken whatever it looks like, which lets "--learn-delay -1" and "--log
        // -" work.
        const char* v = argv[++i];
        long n = 0;
        if (a == "--link-remocon") {
            o.linkRemocon = v;
        } else if (a == "--link-relay") {
            o.linkRelay = v;
        } else if (a == "--log") {
            o.logPath = v;
        } else if (a == "--frame-hex") {
            frameHex = v;
        } else if (a == "--frame-file") {
            frameFile = v;
        } else if (a == "--mode") {
            const auto m = modeOf(v);
            if (!m) {
                return usage(std::string("unknown mode: ") + v);
            }
            o.mode = *m;
        } else if (a == "--baud" || a == "--relay-baud" || a == "--learn-delay" ||
                   a == "--frame-bytes") {
            // parseLong must run first, as the range tests use the n it sets. Only the learn delay
            // may be negative. The conditional chain below yields a reference to the chosen field,
            // so one assignment serves all four options.
            if (!parseLong(v, n) || (a != "--learn-delay" && n < 0) || n > 100000000) {
                return usage(a + " takes a number");
            }
            (a == "--baud"          ? o.baud
             : a == "--relay-baud"  ? o.relayBaud
             : a == "--learn-delay" ? o.learnDelay
                                    : o.frameBytes) = n;
        } else {
            return usage("unknown option: " + a);
        }
    }
    // Done after the loop so that the order of the options does not matter. With both given, the
    // file's text replaces that of --frame-hex; with neither, o.code stays as it was.
    if (!frameHex.empty() || !frameFile.empty()) {
        std::string text = frameHex;
        if (!frameFile.empty()) {
            std::error_code ec;
            std::ifstream f;
            if (std::filesystem::is_regular_file(frameFile, ec)) {
                f.open(frameFile, std::ios::binary);
            }
            if (!f) {
                return usage("cannot read " + frameFile);
            }
            // The file was opened in binary mode, so raw code bytes arrive here unchanged.
            text.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
        }
        // Hexadecimal is tried first, and raw bytes only for a file of exactly 240 bytes. A file
        // of 480 digits and a line feed has 481 characters and decodes to 240 bytes. A file of 240
        // digits decodes to just 120, so it is taken as raw.
        std::optional<std::string> bytes = unhex(text);
        if ((!bytes || bytes->size() != CodeBytes) && !frameFile.empty() &&
            text.size() == CodeBytes) {
            bytes = text;
        }
        // Covers both sources, so a code stored in o always has the full length.
        if (!bytes || bytes->size() != CodeBytes) {
            return usage("the learned code must be 240 bytes (480 hexadecimal digits)");
        }
        o.code = *bytes;
    }
    // No exit status means that the program should go on.
    return std::nullopt;
}

} // namespace sim
