/*
 * Plays the unit's half of the serial exchanges as a state machine fed one byte at a time. In
 * Idle, handle passes the byte to command, which answers and either opens the port-then-code
 * sequence for 't' or schedules a frame for 'r'. Each fault mode is a branch at the point where
 * the exchange departs from the normal one. Delayed work is held in flags that handle leaves
 * behind, so tick has to keep being called for timed frames and deferred hang-ups to happen.
 */
#include "Unit.h"

#include <algorithm>
#include <cstdio>
#include <utility>

namespace sim {

std::optional<Mode> modeOf(const std::string& name) {
    static const std::pair<const char*, Mode> names[] = {{"normal", Mode::Normal},
                                                         {"silent", Mode::Silent},
                                                         {"silent-port", Mode::SilentPort},
                                                         {"silent-code", Mode::SilentCode},
                                                         {"wrong-answer", Mode::WrongAnswer},
                                                         {"wrong-port", Mode::WrongPort},
                                                         {"wrong-end", Mode::WrongEnd},
                                                         {"bad-start", Mode::BadStart},
                                                         {"bad-end", Mode::BadEnd},
                                                         {"partial-frame", Mode::PartialFrame},
                                                         {"hang-up", Mode::HangUp}};
    for (const auto& [n, m] : names) {
        if (name == n) {
            return m;
        }
    }
    return std::nullopt;
}

Unit::Unit() {
    for (size_t i = 0; i < CodeBytes; ++i) {
        code.push_back(static_cast<char>(i));
    }
}

std::string Unit::frame() const {
    std::string f = "S" + code + "E";
    if (mode == Mode::BadStart) {
        f.front() = 'X';
    }
    if (mode == Mode::BadEnd) {
        f.back() = 'X';
    }
    // Cutting comes after the markers are altered, so a short frameBytes also drops the end byte,
    // changed or not. With a 240-byte code, PartialFrame sends at most 121 bytes: 'S' and 120 of
    // the code.
    size_t n = std::min(frameBytes, f.size());
    if (mode == Mode::PartialFrame) {
        n = std::min(n, FrameBytes / 2);
    }
    return f.substr(0, n);
}

bool Unit::sendFrame() {
    if (!learnPending_) {
        return false;
    }
    // Cleared before sending, so one 'r' gives at most one frame, whether tick or another caller
    // gets here first.
    learnPending_ = false;
    learnAt_ = -1;
    dev.send(frame());
    return true;
}

void Unit::tick(double t) {
    // Waits for the half frame queued by command to leave; hanging up there would cut it off.
    if (hangUpAfterOutput_ && !dev.sending()) {
        hangUpAfterOutput_ = false;
        hangUp();
    }
    if (learnPending_ && learnAt_ >= 0 && learnAt_ <= t) {
        sendFrame();
    }
}

void Unit::handle(unsigned char b, double t) {
    // The program gives up on an answer after one second; so does the unit on a
    // half-finished command, or the next exchange would be read as its tail.
    if (state_ != State::Idle && t - lastByte_ > 1.5) {
        state_ = State::Idle;
    }
    lastByte_ = t;
    switch (state_) {
    case State::Idle:
        command(b);
        break;
    case State::WantPort:
        // Idle is set first, so a silent or refused port ends the exchange; only an accepted one
        // moves on to WantCode.
        state_ = State::Idle;
        if (mode == Mode::SilentPort) {
            break;
        }
        if (mode == Mode::WrongPort || b < '1' || b > '4') {
            answer('N');
            break;
        }
        answer('Y');
        state_ = State::WantCode;
        codeIn_.clear();
        break;
    case State::WantCode:
        codeIn_.push_back(static_cast<char>(b));
        if (codeIn_.size() == CodeBytes) {
            state_ = State::Idle;
            if (mode == Mode::SilentCode) {
                break;
            }
            answer(mode == Mode::WrongEnd ? 'N' : 'E');
        }
        break;
    }
}

void Unit::command(unsigned char b) {
    if (b != 'i' && b != 'r' && b != 't') {
        return;
    }
    if (mode == Mode::Silent) {
        return;
    }
    if (mode == Mode::WrongAnswer) {
        answer('N');
        return;
    }
    if (mode == Mode::HangUp && b == 't') {
        hangUp();
        return;
    }
    answer('Y');
    if (b == 't') {
        state_ = State::WantPort;
    } else if (b == 'r') {
        if (mode == Mode::HangUp) {
            dev.send(("S" + code).substr(0, FrameBytes / 2));
            hangUpAfterOutput_ = true;
            return;
        }
        learnPending_ = true;
        // A delay of 2000 gives now() + 2.0; a negative one gives -1, which tick skips, leaving
        // the frame pending until sendFrame is called directly.
        learnAt_ = learnDelayMs >= 0 ? now() + static_cast<double>(learnDelayMs) / 1000 : -1;
    }
}

void Unit::hangUp() {
    if (!dev.alive()) {
        return;
    }
    dev.hangUp();
    std::fputs("remocon hung-up\n", stdout);
    std::fflush(stdout);
}

} // namespace sim
