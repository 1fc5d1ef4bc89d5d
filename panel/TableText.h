#pragma once
// A table as text people read and compare: a line per cell and per learned code, for
// version control (git's textconv), and what changed between two tables, for the CLI and
// for the question before publishing.
#include "CPanelTable.h"

#include <QImage>
#include <QString>
#include <QStringList>
#include <optional>
#include <utility>
#include <vector>

namespace kiki::panel {

// The table as UTF-8 lines, the same for the same table on every run: the bitmap name, the
// grid, then each cell in index order with its command in the words of its tooltip, each
// learned code under its cell, and the carried lines. Control characters are written \xNN.
QStringList tableTextLines(const CPanelTable& table);

// One learned code of a cell: its memo and its code text.
struct LearnedCode {
    QString memo;
    QString code;
};

struct CellChange {
    int cell = 0;
    QString before; // the cell's tooltip words, lines joined by " / "
    QString after;
    QString beforeShort; // a few words: リレー3, 学習コード2個
    QString afterShort;
};

struct CodeChange {
    int cell = 0;
    int slot = 0;   // 1 for the first code
    QString change; // "added", "removed" or "changed"
    std::optional<LearnedCode> before;
    std::optional<LearnedCode> after;
};

struct TableDiff {
    std::optional<std::pair<QString, QString>> size;   // "40,30,3,2" before and after
    std::optional<std::pair<QString, QString>> bitmap; // the bitmap names
    std::optional<std::pair<QString, QString>> carried;
    std::vector<CellChange> cells; // in cell order; a cell only one table has counts as なし
    std::vector<CodeChange> codes; // by cell, then slot
    // The cells (of the newer grid) whose pixels differ; nothing when the pictures could not
    // be compared, pixelsNote then says why.
    std::optional<std::vector<int>> pixels;
    QString pixelsNote;

    bool same() const {
        return !size && !bitmap && !carried && cells.empty() && codes.empty() &&
               (!pixels || pixels->empty());
    }
};

// The cells (of grid) whose pixels differ between two pictures; nothing, with the reason in
// note, when they could not be compared.
struct PixelDiff {
    std::optional<std::vector<int>> cells;
    QString note;
};
// From decoded pictures; either may be null (missing or unreadable).
PixelDiff comparePictures(const CPanelTable& grid, const QImage& before, const QImage& after);
// From the bytes of two BMP files, without decoding them, when both are 24-bit uncompressed
// pictures (what this program writes); nothing for any other kind.
std::optional<PixelDiff> compareBmpBytes(const CPanelTable& grid, QByteArrayView before,
                                         QByteArrayView after);

// What changed from before to after, cell by cell. Pictures are compared when both are given
// (not null): cell by cell of after's grid, when both have the same size.
TableDiff diffTables(const CPanelTable& before, const CPanelTable& after,
                     const QImage& beforePicture = {}, const QImage& afterPicture = {});
// The same with the pictures compared already (pixels of after's grid).
TableDiff diffTables(const CPanelTable& before, const CPanelTable& after, PixelDiff pixels);

// The details of the question before publishing: what publishing would change in the
// publish folder. published is the copy there (nothing when there is none), now the panel
// being saved, pixels the comparison of the two pictures, pictureMissing when only one of
// them could be read. 「新しいパネル」 when none is published, 「反映先と同じです」 when nothing
// would change, else the number of cells that differ and the first few named
// (「セル4：リレー3 → 学習コード2個」).
QString publishDetails(const CPanelTable* published, const CPanelTable& now,
                       const PixelDiff& pixels, bool pictureMissing);

} // namespace kiki::panel
