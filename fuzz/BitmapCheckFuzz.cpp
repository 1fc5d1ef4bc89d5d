// Fuzzes the bitmap check with arbitrary bitmap files next to a small panel.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "FuzzSupport.h"
#include "MessageBox.h"

using namespace kiki;

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    fuzz::startQt(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    fuzz::writeInput("p.bmp", data, size);
    ScriptedMessageBox boxes(MessageBox::Answer::Yes);
    panel::CPanelTable table;
    table.Folder = fuzz::folder().path().toStdString();
    table.BitmapName = "p.bmp";
    table.ButtonWidth = 8;
    table.ButtonHeight = 6;
    table.Columns = 3;
    table.Rows = 2;
    table.Buttons.assign(6, panel::CButtonInfo{});
    const QString result = table.CheckBitmap();
    // What the check accepts is a picture of the grid's size.
    if (result.isEmpty()) {
        const QImage image =
            panel::readBmpFile(QString::fromStdString((table.Folder / "p.bmp").string()));
        if (image.isNull() || std::abs(image.width() - 24) > 1 ||
            std::abs(image.height() - 12) > 1) {
            std::abort();
        }
    }
    return 0;
}
