#pragma once
// The documents folder and the two panel folders below it, computed at every call.
#include <QString>
#include <filesystem>

namespace kiki::folders {

// The user's documents folder (or the test override).
QString documents();
// documents / "ヴァントレルパネル作業": panels are created, listed, opened and saved here.
QString workFolder();
// documents / "Vantorel" / "パネルデータ": the host application's panel folder.
QString publishFolder();

// Tests point the documents folder elsewhere; an empty text restores the real one.
void setDocumentsOverride(const QString& folder);

// Conversions between Qt paths and std::filesystem paths in the platform's own encoding.
std::filesystem::path toPath(const QString& path);
QString fromPath(const std::filesystem::path& path);

} // namespace kiki::folders
