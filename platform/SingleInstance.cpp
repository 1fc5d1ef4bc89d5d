/*
 * Frames a message for the local channel and checks it on arrival. The decoder keeps no state
 * between calls: the receiver passes all bytes collected so far, and the caller's text is written
 * only on Done.
 */
#include "SingleInstance.h"

#include <QStringDecoder>
#include <QtEndian>

namespace kiki::instance {
namespace {

constexpr char Magic[4] = {'K', 'P', 'O', '1'};
constexpr qsizetype HeaderBytes = 8;

} // namespace

QByteArray encodeMessage(const QString& text) {
    const QByteArray payload = text.toUtf8();
    QByteArray bytes(Magic, sizeof Magic);
    char length[4];
    qToLittleEndian(static_cast<quint32>(payload.size()), length);
    bytes.append(length, sizeof length);
    bytes.append(payload);
    return bytes;
}

Decoded decodeMessage(const QByteArray& bytes, QString* text) {
    // Compares only as much of the magic as has arrived, so a wrong start is refused at once,
    // while "KP" alone passes and gives NeedMore below.
    const qsizetype magicSeen = std::min<qsizetype>(bytes.size(), sizeof Magic);
    if (QByteArrayView(bytes).first(magicSeen) != QByteArrayView(Magic, magicSeen)) {
        return Decoded::Bad;
    }
    if (bytes.size() < HeaderBytes) {
        return Decoded::NeedMore;
    }
    const quint32 length = qFromLittleEndian<quint32>(bytes.constData() + sizeof Magic);
    if (length > static_cast<quint32>(MaxMessageBytes)) {
        return Decoded::Bad;
    }
    // A 3-byte payload makes a total of 11: 10 bytes need more, 12 are bad.
    const qsizetype total = HeaderBytes + static_cast<qsizetype>(length);
    if (bytes.size() < total) {
        return Decoded::NeedMore;
    }
    if (bytes.size() > total) {
        return Decoded::Bad;
    }
    const QByteArrayView payload = QByteArrayView(bytes).sliced(HeaderBytes);
    if (payload.contains('\0')) {
        return Decoded::Bad;
    }
    // Stateless makes a character cut off at the end an error instead of holding it for a next
    // call.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString decoded = utf8(payload);
    if (utf8.hasError()) {
        return Decoded::Bad;
    }
    *text = std::move(decoded);
    return Decoded::Done;
}

} // namespace kiki::instance
