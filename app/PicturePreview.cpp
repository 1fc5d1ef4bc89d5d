/*
 * Shows a picture above its size, or a reason alone, by computing the layout anew from the
 * widget's size and the label's font. The setters and a resize end in describe(), which places the
 * label and asks for a repaint. Painting takes its rectangle from the same pictureRect(), so
 * picture and text stay aligned. The scaled pixmap is made only when painting needs it.
 */
#include "PicturePreview.h"

#include <QLabel>
#include <QPainter>
#include <QResizeEvent>
#include <algorithm>

namespace kiki::app {
namespace {

// Between the picture and its size.
constexpr int TextGap = 4;

// The largest size of the picture's shape that fits the room, never larger than the picture.
QSize fitted(QSize picture, QSize room) {
    if (picture.isEmpty() || room.isEmpty()) {
        return {};
    }
    if (picture.width() <= room.width() && picture.height() <= room.height()) {
        return picture;
    }
    // Bounded by whichever side the room is shorter in, in the picture's proportion.
    const qint64 w = picture.width();
    // 64 bits, as the products of two sides below can overflow an int.
    const qint64 h = picture.height();
    // Cross-multiplied to compare the proportions without fractions: 600 × 200 in a room of 396 ×
    // 236 gives 141600 > 79200, so the width binds and the height is 200 * 396 / 600 = 132.
    if (w * room.height() <= h * room.width()) {
        // At least 1: a very thin picture would round to 0, and an empty size counts as no
        // picture.
        return {std::max<int>(1, int(w * room.height() / h)), room.height()};
    }
    return {room.width(), std::max<int>(1, int(h * room.width() / w))};
}

} // namespace

PicturePreview::PicturePreview(QWidget* parent) : QWidget(parent), text_(new QLabel(this)) {
    text_->setObjectName(QStringLiteral("PreviewText"));
    text_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    text_->setWordWrap(true);
    text_->setTextInteractionFlags(Qt::NoTextInteraction);
    // The reason names a bitmap as a table file spells it.
    text_->setTextFormat(Qt::PlainText);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
    describe();
}

void PicturePreview::setPicture(const QImage& picture) {
    picture_ = picture;
    // paintEvent compares only sizes, so a new picture of the same size would otherwise be drawn
    // with the old pixels.
    scaled_ = QPixmap();
    text_->setText(picture.isNull()
                       ? QString()
                       : QStringLiteral(u"%1 × %2").arg(picture.width()).arg(picture.height()));
    describe();
}

void PicturePreview::setReason(const QString& text) {
    picture_ = QImage();
    scaled_ = QPixmap();
    text_->setText(text);
    describe();
}

QString PicturePreview::text() const {
    return text_->text();
}

QRect PicturePreview::pictureRoom() const {
    const int line = text_->fontMetrics().height();
    return QRect(0, 0, width(), std::max(0, height() - line - TextGap));
}

QRect PicturePreview::pictureRect() const {
    if (picture_.isNull()) {
        return {};
    }
    return QRect(QPoint(0, 0), fitted(picture_.size(), pictureRoom().size()));
}

// The text goes under the picture, or where the picture would be.
void PicturePreview::describe() {
    const QRect shown = pictureRect();
    // QRect::bottom() is the last row inside: a height of 132 gives 131, so the text starts at
    // 136.
    const int top = shown.isEmpty() ? 0 : shown.bottom() + 1 + TextGap;
    text_->setGeometry(0, top, width(), std::max(0, height() - top));
    setAccessibleDescription(text());
    update();
}

QSize PicturePreview::sizeHint() const {
    return {396, 256};
}

QSize PicturePreview::minimumSizeHint() const {
    return {80, 60};
}

void PicturePreview::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    describe();
}

void PicturePreview::paintEvent(QPaintEvent*) {
    const QRect shown = pictureRect();
    if (shown.isEmpty()) {
        return;
    }
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = (QSizeF(shown.size()) * ratio).toSize();
    if (scaled_.size() != pixels) {
        scaled_ = QPixmap::fromImage(
            pixels == picture_.size()
                ? picture_
                : picture_.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
        // Set after scaling; size() still counts device pixels, which keeps the comparison above
        // valid.
        scaled_.setDevicePixelRatio(ratio);
    }
    QPainter painter(this);
    painter.drawPixmap(shown.topLeft(), scaled_);
}

} // namespace kiki::app
