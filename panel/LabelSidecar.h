#pragma once
// The labels of a panel as text, kept in the work folder beside its table file: for each
// labelled cell the label's text, how it is drawn, and the cell's pixels without the label.
// With these a label written in an earlier session can be replaced without a trace. The file
// belongs to the bitmap it was written with (its digest is recorded); against any other
// bitmap it is not used. It is never published and the host never reads it.
#include <QByteArray>
#include <QImage>
#include <QString>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>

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
};

struct LabelSidecar {
    QByteArray bitmapDigest; // labelsBitmapDigest of the bitmap file the labels are drawn in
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

enum class SidecarState {
    None,          // no file, or one that is damaged or not ours
    Matches,       // written with the bitmap and grid the panel has now
    BitmapChanged, // the bitmap (or the grid) was changed since, by another program
};

struct SidecarRead {
    SidecarState state = SidecarState::None;
    std::optional<LabelSidecar> sidecar; // only when it matches
};

// The digest by which a labels file names its bitmap file: BLAKE2b-256 of the file's bytes.
QByteArray labelsBitmapDigest(QByteArrayView bitmapFileBytes);

// Reads the sidecar of table and compares it with the bitmap file's bytes (nothing when they
// are not known). The bytes are digested only when there is a sound sidecar.
SidecarRead readLabelSidecar(const CPanelTable& table,
                             const std::optional<QByteArray>& bitmapFileBytes);

// The largest sidecar read: every cell of the largest bitmap as PNG (no smaller than the
// pixels at worst), in base64, with room for the texts.
inline constexpr int64_t MaxLabelSidecarBytes = 400LL * 1024 * 1024;

} // namespace kiki::panel
