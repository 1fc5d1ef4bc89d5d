#pragma once
// Shared set-up of the fuzz targets: a Qt application object for the image code, and a
// private temporary folder that table paths name (nothing is written there).
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace kiki::fuzz {

inline QTemporaryDir& folder() {
    static QTemporaryDir dir;
    return dir;
}

inline std::filesystem::path folderPath() {
    return std::filesystem::path(folder().path().toStdString());
}

inline void startQt(int* argc, char*** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static std::unique_ptr<QGuiApplication> app(new QGuiApplication(*argc, *argv));
    if (!folder().isValid()) {
        std::abort();
    }
}

} // namespace kiki::fuzz
