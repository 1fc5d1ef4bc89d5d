// Replays the fuzz targets' kept corpora through the same checks the targets make, so that
// every input that once found a fault, or reached a new path, is tried on every test run
// without clang or libFuzzer.
#include "FuzzChecks.h"

#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <gtest/gtest.h>
#include <iterator>
#include <string>
#include <vector>

namespace {

const std::filesystem::path Corpus = std::filesystem::path(KIKI_FUZZ_CORPUS);

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path& folder) {
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.is_regular_file()) {
            files.push_back(entry.path());
        }
    }
    return files;
}

std::string bytesOf(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

const uint8_t* asBytes(const std::string& s) {
    return reinterpret_cast<const uint8_t*>(s.data());
}

TEST(FuzzCorpus, TableReaderInputsPassTheTargetsChecks) {
    const auto files = inputsOf(Corpus / "reader");
    ASSERT_FALSE(files.empty()) << "no corpus in " << Corpus / "reader";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const auto path = std::filesystem::path(dir.path().toStdString()) / "fuzz.tbl";
    for (const auto& file : files) {
        const std::string bytes = bytesOf(file);
        const char* fault = kiki::fuzz::checkTableFile(asBytes(bytes), bytes.size(), path);
        EXPECT_EQ(fault, nullptr) << file.filename() << ": " << fault;
    }
}

TEST(FuzzCorpus, BitmapInputsPassTheTargetsChecks) {
    const auto files = inputsOf(Corpus / "bitmap");
    ASSERT_FALSE(files.empty()) << "no corpus in " << Corpus / "bitmap";
    for (const auto& file : files) {
        const std::string bytes = bytesOf(file);
        const char* fault = kiki::fuzz::checkBitmap(asBytes(bytes), bytes.size());
        EXPECT_EQ(fault, nullptr) << file.filename() << ": " << fault;
    }
}

} // namespace
