#pragma once
// A panel picture as a preview: scaled down to the room it has (never up), its aspect kept,
// with its real size written under it; or, when there is no picture to show, a short text
// saying why.
#include <QImage>
#include <QWidget>

class QLabel;

namespace kiki::app {

class PicturePreview : public QWidget {
    Q_OBJECT
public:
    explicit PicturePreview(QWidget* parent = nullptr);

    // Shows the picture, with its size ("600 × 200") under it.
    void setPicture(const QImage& picture);
    // Shows no picture, and the text in its place (empty: nothing at all).
    void setReason(const QString& text);

    // The picture shown (null when a reason or nothing is shown).
    const QImage& picture() const { return picture_; }
    // The text shown: the picture's size, or the reason there is none.
    QString text() const;
    // Where the picture is drawn, in this widget's coordinates; empty when none is shown.
    QRect pictureRect() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    // The room the picture may take: the widget less the line of text under it.
    QRect pictureRoom() const;
    void describe();

    QImage picture_;
    // The picture at the size last drawn, kept so that a repaint does not scale it again.
    mutable QPixmap scaled_;
    QLabel* text_ = nullptr;
};

} // namespace kiki::app
