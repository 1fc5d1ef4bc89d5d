#pragma once
// JSON written piece by piece, in exactly the form QJsonDocument::toJson(Indented) gives
// (members in the order written, four spaces a level), so that a dump of megabytes of text
// never holds the whole document, or a copy of it, in memory.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <string_view>
#include <vector>

namespace kiki::cli {

class JsonOut {
public:
    explicit JsonOut(FILE* file) : file_(file) {}
    ~JsonOut();
    JsonOut(const JsonOut&) = delete;
    JsonOut& operator=(const JsonOut&) = delete;

    // Members of an object are given with their key first; QJsonObject writes its keys in
    // sorted order, so callers give them in that order.
    JsonOut& key(std::string_view name);
    void beginObject();
    void endObject();
    void beginArray();
    void endArray();
    void number(int64_t value);
    void null();
    void string(const QString& text);
    // A text in code page 932, decoded (an undecodable byte becomes U+FFFD).
    void cp932String(std::string_view bytes);

private:
    void beforeValue();
    void close(char bracket);
    void put(std::string_view bytes);
    void flush();

    struct Level {
        bool empty = true;
    };
    FILE* file_;
    std::vector<Level> levels_;
    bool afterKey_ = false;
    std::string buffer_;
};

} // namespace kiki::cli
