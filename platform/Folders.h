#pragma once
// The documents folder and the two panel folders below it, computed at every call.
#include <QByteArray>
#include <QString>
#include <filesystem>
#include <vector>

namespace kiki::folders {

// The user's documents folder (or the test override).
QString documents();
// documents / "ヴァントレルパネル作業": panels are created, listed, opened and saved here.
QString workFolder();
// documents / "Vantorel" / "パネルデータ": the host application's panel folder.
QString publishFolder();

// Tests point the documents folder elsewhere; an empty text restores the real one.
void setDocumentsOverride(const QString& folder);

// The path of the file `name` in `folder`, found as Windows finds it, spelt as the folder
// spells it: the exact name when an entry has it, else the one entry whose name equals it
// ignoring letter case. With no such entry, or several, the exact path, so that opening it
// fails the usual way.
QString findIgnoringCase(const QString& folder, const QString& name);

// Conversions between Qt paths and std::filesystem paths in the platform's own encoding.
std::filesystem::path toPath(const QString& path);
QString fromPath(const std::filesystem::path& path);

// The names of a folder's entries that are not UTF-8 (a Windows zip unpacked on Linux gives
// CP932 names), as bytes and sorted; none on Windows.
std::vector<QByteArray> undecodableNames(const QString& folder);

} // namespace kiki::folders
