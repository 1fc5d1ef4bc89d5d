/*
 * Saves and restores the known labels of a panel as JSON, and finds the cells whose pixels no
 * longer match them. Writing encodes the pixels that still lack PNG bytes. Reading passes through
 * parseLabelSidecar, which accepts the whole file or nothing, and then compares the grid with the
 * table's. changedLabelCells is a separate later step because it needs the picture. The stored
 * digest has to cover the area cellInside gives, or an untouched cell counts as changed.
 */
#include "LabelSidecar.h"

#include "CPanelTable.h"
#include "FileRead.h"

#include <QBuffer>
#include <QCryptographicHash>
#include <QImageReader>
#include <QImageWriter>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

namespace kiki::panel {
namespace {

const QString formatName = QStringLiteral("kikipanel-labels");
// Reading accepts this number alone, so raising it makes files saved with the earlier one
// unreadable here.
constexpr int formatVersion = 1;

QString sizeName(LabelSize size) {
    switch (size) {
    case LabelSize::Small:
        return QStringLiteral("small");
    case LabelSize::Large:
        return QStringLiteral("large");
    case LabelSize::Standard:
        break;
    }
    return QStringLiteral("standard");
}

// The inverse of sizeName, so a new size needs its word in both. An unknown word makes
// parseLabelSidecar refuse the file.
std::optional<LabelSize> sizeFromName(const QString& name) {
    if (name == QLatin1String("small")) {
        return LabelSize::Small;
    }
    if (name == QLatin1String("standard")) {
        return LabelSize::Standard;
    }
    if (name == QLatin1String("large")) {
        return LabelSize::Large;
    }
    return std::nullopt;
}

QByteArray pngBytes(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "png");
    // Little effort: a cell without its label is mostly one colour and packs small anyway.
    writer.setQuality(80);
    return writer.write(image) ? bytes : QByteArray();
}

int positiveInt(const QJsonValue& value) {
    const double d = value.toDouble(-1);
    // Accepts whole numbers from 1 to 1e9. The range is tested first because casting a double
    // outside the range of int is undefined; 2.5 passes the range but differs from its cast, 2,
    // and gives -1.
    return d >= 1 && d <= 1e9 && d == static_cast<int>(d) ? static_cast<int>(d) : -1;
}

} // namespace

std::filesystem::path labelSidecarPath(const std::filesystem::path& tablePath) {
    std::filesystem::path path = tablePath;
    path.replace_extension(".labels");
    return path;
}

QByteArray labelSidecarBytes(LabelSidecar& sidecar) {
    QJsonArray cells;
    for (auto& [index, known] : sidecar.cells) {
        // Pixels read from a file or encoded before keep their bytes, so saving again does not
        // compress them anew.
        if (known.unlabelledPng.isEmpty() && !known.unlabelled.isNull()) {
            known.unlabelledPng = pngBytes(known.unlabelled);
        }
        cells.append(QJsonObject{
            {QStringLiteral("cell"), index},
            {QStringLiteral("text"), known.label.text},
            {QStringLiteral("size"), sizeName(known.label.style.size)},
            {QStringLiteral("centred"), known.label.style.centred},
            {QStringLiteral("unlabelled"), QString::fromLatin1(known.unlabelledPng.toBase64())},
            {QStringLiteral("digest"), QString::fromLatin1(known.labelledDigest.toHex())},
        });
    }
    const QJsonObject root{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("grid"),
         QJsonArray{sidecar.buttonWidth, sidecar.buttonHeight, sidecar.columns, sidecar.rows}},
        {QStringLiteral("cells"), cells},
    };
    return QJsonDocument(root).toJson(QJsonDocument::Indented);
}

std::optional<LabelSidecar> parseLabelSidecar(QByteArrayView bytes) {
    QJsonParseError error{};
    const QJsonDocument document = QJsonDocument::fromJson(bytes.toByteArray(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        return std::nullopt;
    }
    const QJsonObject root = document.object();
    if (root.value(QStringLiteral("format")).toString() != formatName ||
        root.value(QStringLiteral("version")).toInt(-1) != formatVersion) {
        return std::nullopt;
    }
    LabelSidecar sidecar;
    const QJsonArray grid = root.value(QStringLiteral("grid")).toArray();
    if (grid.size() != 4) {
        return std::nullopt;
    }
    sidecar.buttonWidth = positiveInt(grid[0]);
    sidecar.buttonHeight = positiveInt(grid[1]);
    sidecar.columns = positiveInt(grid[2]);
    sidecar.rows = positiveInt(grid[3]);
    // positiveInt gives -1 or at least 1, so testing for negatives is enough. The product is taken
    // in 64 bits, since 1e9 x 1e9 overflows int; once it is at most MaxCells, cellCount fits an
    // int.
    if (sidecar.buttonWidth < 0 || sidecar.buttonHeight < 0 || sidecar.columns < 0 ||
        sidecar.rows < 0 || int64_t{sidecar.columns} * sidecar.rows > MaxCells) {
        return std::nullopt;
    }
    const int cellCount = sidecar.columns * sidecar.rows;
    for (const QJsonValue& value : root.value(QStringLiteral("cells")).toArray()) {
        const QJsonObject cell = value.toObject();
        const double index = cell.value(QStringLiteral("cell")).toDouble(-1);
        const auto size = sizeFromName(cell.value(QStringLiteral("size")).toString());
        const QJsonValue text = cell.value(QStringLiteral("text"));
        const QJsonValue centred = cell.value(QStringLiteral("centred"));
        const QString digestText = cell.value(QStringLiteral("digest")).toString();
        const QByteArray digest = QByteArray::fromHex(digestText.toLatin1());
        const QByteArray png =
            QByteArray::fromBase64(cell.value(QStringLiteral("unlabelled")).toString().toLatin1(),
                                   QByteArray::AbortOnBase64DecodingErrors);
        // The range tests come first so that the casts of index are defined. fromHex skips
        // characters that are not hex digits, so the digest is turned back into text and compared,
        // which also refuses capital letters. A second entry for the same cell is refused rather
        // than replacing the first.
        if (index < 0 || index >= cellCount || index != static_cast<int>(index) || !size ||
            !text.isString() || !centred.isBool() || png.isEmpty() || digest.size() != 32 ||
            QString::fromLatin1(digest.toHex()) != digestText ||
            sidecar.cells.count(static_cast<int>(index)) != 0) {
            return std::nullopt;
        }
        // The image stays null and checked stays false: the PNG is not decoded here, and the
        // digest has yet to be compared with a picture.
        sidecar.cells[static_cast<int>(index)] =
            KnownLabel{{text.toString(), {*size, centred.toBool()}}, {}, png, digest, false};
    }
    return sidecar;
}

QByteArray cellPixelsDigest(const QImage& picture, const QRect& inside) {
    QCryptographicHash hash(QCryptographicHash::Blake2b_256);
    const QRect area = inside & picture.rect();
    if (picture.format() != QImage::Format_RGB32 && picture.format() != QImage::Format_ARGB32) {
        // The converted copy is RGB32, so this calls itself once at most.
        return cellPixelsDigest(picture.convertToFormat(QImage::Format_RGB32), inside);
    }
    // As red, green and blue bytes, whatever the alpha byte or the byte order.
    QByteArray rgb(static_cast<qsizetype>(area.width()) * 3, Qt::Uninitialized);
    // bottom() is the last row inside the area, hence <=. Each pass refills the same buffer, and a
    // row of 38 pixels adds 114 bytes to the hash.
    for (int y = area.top(); y <= area.bottom(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(picture.constScanLine(y)) + area.left();
        char* out = rgb.data();
        for (int x = 0; x < area.width(); ++x) {
            *out++ = static_cast<char>(qRed(row[x]));
            *out++ = static_cast<char>(qGreen(row[x]));
            *out++ = static_cast<char>(qBlue(row[x]));
        }
        hash.addData(rgb);
    }
    return hash.result();
}

QRect cellInside(const QImage& picture, int index, int buttonWidth, int buttonHeight, int columns) {
    // Cells count row by row: with 3 columns of 40 x 20 cells, index 7 is column 1, row 2, so it
    // starts at (40, 40) and its inside is 38 x 18 from (41, 41). columns must not be 0. The
    // result is cut to the picture because a fitting picture may be a pixel short of the grid.
    const QRect cell(index % columns * buttonWidth, index / columns * buttonHeight, buttonWidth,
                     buttonHeight);
    return cell.adjusted(1, 1, -1, -1) & picture.rect();
}

std::optional<LabelSidecar> readLabelSidecar(const CPanelTable& table) {
    const files::ReadResult file =
        files::readRegularFile(labelSidecarPath(table.TablePath), MaxLabelSidecarBytes);
    if (file.status != files::ReadStatus::Ok) {
        return std::nullopt;
    }
    std::optional<LabelSidecar> sidecar = parseLabelSidecar(file.bytes);
    // Cells are stored by index alone, so under another grid the same index would mean a different
    // place.
    if (!sidecar || sidecar->buttonWidth != table.ButtonWidth ||
        sidecar->buttonHeight != table.ButtonHeight || sidecar->columns != table.Columns ||
        sidecar->rows != table.Rows) {
        return std::nullopt;
    }
    return sidecar;
}

std::vector<int> changedLabelCells(const LabelSidecar& sidecar, const QImage& picture) {
    std::vector<int> changed;
    for (const auto& [index, known] : sidecar.cells) {
        const QRect inside =
            cellInside(picture, index, sidecar.buttonWidth, sidecar.buttonHeight, sidecar.columns);
        if (cellPixelsDigest(picture, inside) != known.labelledDigest) {
            changed.push_back(index);
        }
    }
    return changed;
}

} // namespace kiki::panel
