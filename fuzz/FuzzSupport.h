#pragma once
// Shared set-up of the fuzz targets: a Qt application object for the image code, and a
// private temporary folder for the files the code under test reads.
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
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

inline std::filesystem::path writeInput(const char* name, const uint8_t* data, size_t size) {
    const auto path = folderPath() / name;
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    return path;
}

} // namespace kiki::fuzz
