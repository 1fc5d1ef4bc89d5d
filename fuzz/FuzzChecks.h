#pragma once
// What the fuzz targets demand of each input, shared with the corpus replay that CTest runs
// in the normal build. Each check returns what went wrong, or nullptr when the input passed.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "MessageBox.h"

#include <QByteArrayView>
#include <cstdint>
#include <filesystem>
#include <string_view>

namespace kiki::fuzz {

// The first byte chooses the answers to the two questions; the rest is the table file.
// Whatever reads successfully must write a table file that reads back without any question
// into as many cells, and writing that again must give the same bytes. `path` only names the
// file: its folder is where a bitmap would be looked for.
inline const char* checkTableFile(const uint8_t* data, size_t size,
                                  const std::filesystem::path& path) {
    if (size < 1) {
        return nullptr;
    }
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    ScriptedMessageBox boxes(MessageBox::Answer::No);
    boxes.queueAnswer((data[0] & 1) ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    boxes.queueAnswer((data[0] & 2) ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    // Kept from input to input, as a read into a used table must give what a fresh one gives,
    // and so that a big grid's storage is not mapped anew for every input.
    static panel::CPanelTable table;
    static panel::CPanelTable back;
    if (!table.ReadTableData(path, file).isEmpty()) {
        return nullptr;
    }
    const auto text = table.TableText();
    if (!text) {
        // Only a panel with more external programs than key letters cannot be written.
        return table.ExternalProgramCount() <= panel::MaxExternalPrograms
                   ? "a panel that was read cannot be written"
                   : nullptr;
    }
    ScriptedMessageBox again(MessageBox::Answer::No);
    if (!back.ReadTableData(path, *text).isEmpty()) {
        return "the written table does not read back";
    }
    if (!again.shown().empty()) {
        return "reading the written table asks a question";
    }
    if (back.Buttons.size() != table.Buttons.size()) {
        return "the written table reads back into another number of cells";
    }
    // The canonical text is a fixed point: a save of what a save wrote changes nothing.
    if (back.TableText() != text) {
        return "writing the table read back changes its text";
    }
    return nullptr;
}

// What decodes must be a sound BMP of a sane size; what is not sound must not decode.
inline const char* checkBitmap(const uint8_t* data, size_t size) {
    const QByteArrayView bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QImage image = panel::readBmpData(bytes);
    if (image.isNull()) {
        return nullptr;
    }
    if (!panel::isSoundBmp(bytes)) {
        return "a bitmap that is not sound decodes";
    }
    if (image.width() > panel::MaxBitmapSide || image.height() > panel::MaxBitmapSide ||
        int64_t{image.width()} * image.height() * 4 > panel::MaxBitmapBytes) {
        return "a bitmap beyond the size limits decodes";
    }
    return nullptr;
}

} // namespace kiki::fuzz
