// Checking a panel against its bitmap before the editor opens it.
#include "BmpFile.h"
#include "CPanelTable.h"
#include "Folders.h"
#include "MessageBox.h"

#include <cstdlib>

namespace kiki::panel {

QString bitmapUnreadableText() {
    return QStringLiteral(u"ＢＭＰファイルが読めません");
}

QString bitmapSizeText() {
    return QStringLiteral(u"画像のサイズと合いません");
}

QString foreignCommandText() {
    return QStringLiteral(u"機器操作以外のコマンドがありました");
}

// Each axis may be off by one pixel: 10 columns of 32 pixels accept picture widths from 319 to
// 321.
bool pictureFitsGrid(int64_t pictureWidth, int64_t pictureHeight, int64_t buttonWidth,
                     int64_t buttonHeight, int64_t columns, int64_t rows) {
    return std::llabs(pictureWidth - buttonWidth * columns) <= 1 &&
           std::llabs(pictureHeight - buttonHeight * rows) <= 1;
}

// Returns an empty string when the panel may open, otherwise the reason to show. The picture is
// tested first, so the user is asked about foreign commands only when its size fits.
QString CPanelTable::CheckBitmap(QWidget* parent) {
    int64_t width = 0;
    int64_t height = 0;
    {
        // Only the size is needed; the editor loads its own copy.
        const QImage picture = readBmpFile(folders::fromPath(GetBitmapPath()));
        if (picture.isNull()) {
            return bitmapUnreadableText();
        }
        width = picture.width();
        height = picture.height();
    }
    if (!pictureFitsGrid(width, height, ButtonWidth, ButtonHeight, Columns, Rows)) {
        return bitmapSizeText();
    }

    bool foreign = false;
    for (auto& b : Buttons) {
        // The call stands left of the || so that it runs for every button, even after a foreign
        // one is found: it also blanks codes starting with '+'.
        foreign = !b.IsPanelCommand() || foreign;
    }
    if (foreign &&
        !MessageBox::question(
            parent,
            QStringLiteral(u"機器操作パネル以外の命令があります。無視して続けて良いですか？"),
            QStringLiteral(u"注意"))) {
        return foreignCommandText();
    }
    for (auto& b : Buttons) {
        if (!b.IsPanelCommand()) {
            // Blanking comes before Tidy, which decides by the code's first byte and so empties
            // this cell's texts and memo too.
            b.PutCode({' ', ' ', ' ', ' '});
        }
        b.Tidy();
    }
    return {};
}

} // namespace kiki::panel
