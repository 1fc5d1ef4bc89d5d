// Fuzzes the table reader with arbitrary table files, parsed in memory as the program parses
// a file's bytes. The first byte chooses the answers to the two questions; the rest is the
// file. Whatever reads successfully must write a table file that reads back without any
// question into as many cells, and writing that again must give the same bytes.
#include "CPanelTable.h"
#include "FuzzSupport.h"
#include "MessageBox.h"

#include <string_view>

using namespace kiki;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) {
        return 0;
    }
    // Only names the file: its folder is where a bitmap would be looked for.
    static const std::filesystem::path path = fuzz::folderPath() / "fuzz.tbl";
    const std::string_view file(reinterpret_cast<const char*>(data) + 1, size - 1);
    ScriptedMessageBox boxes(MessageBox::Answer::No);
    boxes.queueAnswer((data[0] & 1) ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    boxes.queueAnswer((data[0] & 2) ? MessageBox::Answer::Yes : MessageBox::Answer::No);
    // Kept from input to input, as a read into a used table must give what a fresh one gives,
    // and so that a big grid's storage is not mapped anew for every input.
    static panel::CPanelTable table;
    static panel::CPanelTable back;
    if (!table.ReadTableData(path, file).isEmpty()) {
        return 0;
    }
    const auto text = table.TableText();
    if (!text) {
        // Only a panel with more external programs than key letters cannot be written.
        if (table.ExternalProgramCount() <= panel::MaxExternalPrograms) {
            std::abort();
        }
        return 0;
    }
    ScriptedMessageBox again(MessageBox::Answer::No);
    if (!back.ReadTableData(path, *text).isEmpty() || !again.shown().empty() ||
        back.Buttons.size() != table.Buttons.size()) {
        std::abort();
    }
    // The canonical text is a fixed point: a save of what a save wrote changes nothing.
    if (back.TableText() != text) {
        std::abort();
    }
    return 0;
}
