#pragma once
// Texts typed in the editor's windows on their way into a panel cell. They cross into
// CP932 bytes once, when the command is registered, and anything the table file cannot
// hold as typed is refused there with a message naming the field: never cut or replaced.
#include <QString>
#include <cstddef>
#include <string>

namespace kiki::editor {

// A cell text shown in an edit. An edit still showing what was loaded gives back the
// loaded bytes: CP932 has characters with two codes, and a damaged file may hold bytes
// that decode to nothing; neither may change just because the cell was registered again.
class TypedText {
public:
    // Remembers the bytes and returns the text to show for them.
    QString load(const std::string& cp932);
    // Forgets what was loaded: the next text is taken as typed.
    void clear();

    // What the table file rules allow in the field.
    struct Rules {
        QString field;           // the field's name in messages
        size_t maxBytes = 0;     // the longest text that keeps its line within the format
        bool noTab = false;      // the field is one part of a TAB-separated value
        bool noLineMark = false; // "'" or "SendPort" at the start would change the line's kind
    };

    // The bytes to store for shown, or the message that refuses it (bytes then undefined).
    QString encode(const QString& shown, const Rules& rules, std::string& bytes) const;

private:
    QString shown_;
    std::string bytes_;
    bool loaded_ = false;
};

} // namespace kiki::editor
