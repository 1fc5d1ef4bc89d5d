#pragma once
// The learning remote-control unit's side of its three exchanges ('i', 'r', 't'), with the
// ways it can be told to misbehave.
#include "Pty.h"

#include <optional>
#include <string>

namespace sim {

enum class Mode {
    Normal,
    Silent,
    SilentPort,
    SilentCode,
    WrongAnswer,
    WrongPort,
    WrongEnd,
    BadStart,
    BadEnd,
    PartialFrame,
    HangUp
};

std::optional<Mode> modeOf(const std::string& name);

inline constexpr size_t CodeBytes = 240;
inline constexpr size_t FrameBytes = CodeBytes + 2;

class Unit {
public:
    Unit();

    Pty dev{"remocon"};
    Mode mode = Mode::Normal;
    std::string code;               // the learned code, 240 bytes
    size_t frameBytes = FrameBytes; // how much of the frame goes out
    long learnDelayMs = 2000;       // -1: only on the control command "learn"

    // One byte from the program, complete at time t.
    void handle(unsigned char b, double t);
    // Sends the learned frame if a learn is pending; false when none is.
    bool sendFrame();
    // Time-driven work: a frame whose delay is over, a hang-up once its bytes are out.
    void tick(double t);
    // When tick has something to do, or a negative value.
    double nextDue() const { return learnPending_ ? learnAt_ : -1.0; }

private:
    enum class State { Idle, WantPort, WantCode };

    std::string frame() const;
    void answer(char c) { dev.send(std::string(1, c)); }
    void command(unsigned char b);
    void hangUp();

    bool learnPending_ = false;
    double learnAt_ = -1;
    State state_ = State::Idle;
    std::string codeIn_;
    double lastByte_ = 0;
    bool hangUpAfterOutput_ = false;
};

} // namespace sim
