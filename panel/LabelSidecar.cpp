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
        if (known.unlabelledPng.isEmpty() && !known.unlabelled.isNull()) {
            known.unlabelledPng = pngBytes(known.unlabelled);
        }
        cells.append(QJsonObject{
            {QStringLiteral("cell"), index},
            {QStringLiteral("text"), known.label.text},
            {QStringLiteral("size"), sizeName(known.label.style.size)},
            {QStringLiteral("centred"), known.label.style.centred},
            {QStringLiteral("unlabelled"), QString::fromLatin1(known.unlabelledPng.toBase64())},
        });
    }
    const QJsonObject root{
        {QStringLiteral("format"), formatName},
        {QStringLiteral("version"), formatVersion},
        {QStringLiteral("bitmapDigest"), QString::fromLatin1(sidecar.bitmapDigest.toHex())},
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
    const QString digest = root.value(QStringLiteral("bitmapDigest")).toString();
    sidecar.bitmapDigest = QByteArray::fromHex(digest.toLatin1());
    if (sidecar.bitmapDigest.size() != 32 ||
        QString::fromLatin1(sidecar.bitmapDigest.toHex()) != digest) {
        return std::nullopt;
    }
    const QJsonArray grid = root.value(QStringLiteral("grid")).toArray();
    if (grid.size() != 4) {
        return std::nullopt;
    }
    sidecar.buttonWidth = positiveInt(grid[0]);
    sidecar.buttonHeight = positiveInt(grid[1]);
    sidecar.columns = positiveInt(grid[2]);
    sidecar.rows = positiveInt(grid[3]);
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
        const QByteArray png =
            QByteArray::fromBase64(cell.value(QStringLiteral("unlabelled")).toString().toLatin1(),
                                   QByteArray::AbortOnBase64DecodingErrors);
        if (index < 0 || index >= cellCount || index != static_cast<int>(index) || !size ||
            !text.isString() || !centred.isBool() || png.isEmpty() ||
            sidecar.cells.count(static_cast<int>(index)) != 0) {
            return std::nullopt;
        }
        sidecar.cells[static_cast<int>(index)] =
            KnownLabel{{text.toString(), {*size, centred.toBool()}}, {}, png};
    }
    return sidecar;
}

QByteArray labelsBitmapDigest(QByteArrayView bitmapFileBytes) {
    return QCryptographicHash::hash(bitmapFileBytes, QCryptographicHash::Blake2b_256);
}

SidecarRead readLabelSidecar(const CPanelTable& table,
                             const std::optional<QByteArray>& bitmapFileBytes) {
    const files::ReadResult file =
        files::readRegularFile(labelSidecarPath(table.TablePath), MaxLabelSidecarBytes);
    if (file.status != files::ReadStatus::Ok) {
        return {};
    }
    std::optional<LabelSidecar> sidecar = parseLabelSidecar(file.bytes);
    if (!sidecar) {
        return {};
    }
    if (!bitmapFileBytes || sidecar->bitmapDigest != labelsBitmapDigest(*bitmapFileBytes) ||
        sidecar->buttonWidth != table.ButtonWidth || sidecar->buttonHeight != table.ButtonHeight ||
        sidecar->columns != table.Columns || sidecar->rows != table.Rows) {
        return {SidecarState::BitmapChanged, std::nullopt};
    }
    return {SidecarState::Matches, std::move(sidecar)};
}

} // namespace kiki::panel
