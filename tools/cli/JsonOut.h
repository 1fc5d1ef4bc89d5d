#pragma once
// JSON written piece by piece, in exactly the form QJsonDocument::toJson(Indented) gives
// (members in the order written, four spaces a level), so that a dump of megabytes of text
// never holds the whole document, or a copy of it, in memory. RapidJSON's PrettyWriter
// lays out the document over a buffered file stream.
#include <QString>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string_view>

namespace kiki::cli {

class JsonOut {
public:
    explicit JsonOut(FILE* file);
    // Writes out what is buffered, also when the document was left unfinished.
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
    struct Impl;
    std::unique_ptr<Impl> d;
};

} // namespace kiki::cli
