#pragma once
// The labels of a panel as text, kept in the work folder beside its table file: for each
// labelled cell the label's text, how it is drawn, and the cell's pixels without the label.
// With these a label written in an earlier session can be replaced without a trace. The file
// records, for each cell, a digest of the cell as it was saved: a cell whose pixels another
// program has changed since has its label no longer known. It is never published and the
// host never reads it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <vector>

namespace kiki::panel {

class CPanelTable;

enum class LabelSize { Small, Standard, Large };

struct LabelStyle {
    LabelSize size = LabelSize::Standard;
    bool centred = false; // in the middle of the cell, else from its corner + 2
    bool operator==(const LabelStyle&) const = default;
};

struct CellLabel {
    QString text;
    LabelStyle style;
    bool operator==(const CellLabel&) const = default;
};

// A cell whose label is known: the label and the inside of the cell (within its one-pixel
// frame) as it is without the label. The pixels are kept as PNG bytes as read or written,
// and decoded only when the label is replaced.
struct KnownLabel {
    CellLabel label;
    QImage unlabelled;        // null until decoded or made
    QByteArray unlabelledPng; // empty until read or encoded
    // cellPixelsDigest of the cell's inside with the label on it, as saved.
    QByteArray labelledDigest;
    // Whether labelledDigest has been compared with the picture (or made from it) since the
    // picture was loaded.
    bool checked = false;
};

struct LabelSidecar {
    int32_t buttonWidth = 0;
    int32_t buttonHeight = 0;
    int32_t columns = 0;
    int32_t rows = 0;
    std::map<int, KnownLabel> cells; // by cell index
};

// The sidecar of the table file at tablePath: beside it, its name with ".labels" in place of
// ".tbl" (機器操作A.labels).
std::filesystem::path labelSidecarPath(const std::filesystem::path& tablePath);

// The file's bytes (UTF-8 JSON). Every cell's unlabelled pixels are encoded where they are
// not yet; the cells are changed only in that.
QByteArray labelSidecarBytes(LabelSidecar& sidecar);

// Parses a sidecar; nothing when the bytes are not a sound one of ours.
std::optional<LabelSidecar> parseLabelSidecar(QByteArrayView bytes);

// The digest of a cell's inside in a picture, by which a labels file tells that the cell is
// still as it was saved: BLAKE2b-256 of the pixels' rows as 32-bit RGB values.
QByteArray cellPixelsDigest(const QImage& picture, const QRect& inside);

// The inside of a cell (within its one-pixel frame) in a picture.
QRect cellInside(const QImage& picture, int index, int buttonWidth, int buttonHeight, int columns);

// Reads the sidecar of table; nothing when there is none that is sound, ours and for the
// table's grid. The cells are not compared with the picture yet.
std::optional<LabelSidecar> readLabelSidecar(const CPanelTable& table);

// The cells of a sidecar whose pixels in picture are no longer those saved with the label.
std::vector<int> changedLabelCells(const LabelSidecar& sidecar, const QImage& picture);

// The largest sidecar read: every cell of the largest bitmap as PNG (no smaller than the
// pixels at worst), in base64, with room for the texts.
inline constexpr int64_t MaxLabelSidecarBytes = 400LL * 1024 * 1024;

} // namespace kiki::panel
