#include "PanelEditForm.h"

#include "BmpFile.h"
#include "CPanelTable.h"
#include "CellSummary.h"
#include "EditCommandForm.h"
#include "Folders.h"
#include "GridPicture.h"
#include "InputStrForm.h"
#include "MessageBox.h"
#include "UiFont.h"
#include "ui_PanelEditForm.h"

#include <QGuiApplication>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScreen>
#include <QTextDocument>
#include <QToolTip>
#include <algorithm>

namespace {

constexpr int Panel1Height = 98;
// Narrower pictures still leave the three buttons reachable (left 16, 75 wide).
constexpr int MinClientWidth = 16 + 75 + 16;
const QColor highlightColour(255, 0, 0);

} // namespace

TPanelEditFm::TPanelEditFm(QWidget* owner)
    : QDialog(owner), ui(std::make_unique<Ui::TPanelEditFm>()) {
    ui->setupUi(this);
    setFont(kiki::uiFont(11));
    setMouseTracking(true);
    // paintEvent paints every pixel above Panel1; nothing needs erasing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // The pointer over the button panel does not reach the picture's handlers.
    ui->Panel1->setAttribute(Qt::WA_NoMousePropagation);
    connect(ui->SaveButton, &QPushButton::clicked, this, &TPanelEditFm::SaveButtonClick);
    connect(ui->SaveQuit, &QPushButton::clicked, this, &TPanelEditFm::SaveQuitClick);
    connect(ui->TyuusiButton, &QPushButton::clicked, this, &TPanelEditFm::TyuusiButtonClick);
}

TPanelEditFm::~TPanelEditFm() = default;

bool TPanelEditFm::Bind(kiki::panel::CPanelTable& table) {
    Table = &table;
    const QImage loaded = kiki::panel::readBmpFile(kiki::folders::fromPath(table.GetBitmapPath()));
    if (loaded.isNull()) {
        kiki::MessageBox::warning(parentWidget(), kiki::panel::bitmapUnreadableText(),
                                  QStringLiteral("Error"));
        return false;
    }
    PanelImage = loaded.convertToFormat(QImage::Format_RGB32);
    const int width = std::max(PanelImage.width(), MinClientWidth);
    const int height = PanelImage.height() + Panel1Height;
    setFixedSize(width, height);
    ui->Panel1->setGeometry(0, PanelImage.height(), width, Panel1Height);
    CellWidth = std::max(1, table.GetButtonWidth());
    CellHeight = std::max(1, table.GetButtonHeight());
    CentreOnScreen();
    Modified = false;
    return true;
}

// Centred by the window's outer size. Before the first show the frame is not known yet; the
// owner's frame, drawn by the same window manager, stands in for it.
void TPanelEditFm::CentreOnScreen() {
    QMargins frame;
    if (QWidget* owner = parentWidget() ? parentWidget()->window() : nullptr) {
        const QRect outer = owner->frameGeometry();
        const QRect inner = owner->geometry();
        frame = QMargins(inner.left() - outer.left(), inner.top() - outer.top(),
                         outer.right() - inner.right(), outer.bottom() - inner.bottom());
    }
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) {
        return;
    }
    const QRect area = screen->geometry();
    const int outerWidth = width() + frame.left() + frame.right();
    const int outerHeight = height() + frame.top() + frame.bottom();
    // C++ division truncates toward zero, as the placement rule wants for large windows.
    const int left = area.left() + (area.width() - outerWidth) / 2;
    const int top = area.top() + (area.height() - outerHeight) / 2;
    move(left, top);
}

int TPanelEditFm::HoverIndex() const {
    if (!Table || !InGrid(HoverColumn, HoverRow)) {
        return -1;
    }
    return HoverRow * Table->GetColumns() + HoverColumn;
}

bool TPanelEditFm::InGrid(int column, int row) const {
    return Table && column >= 0 && row >= 0 && column < Table->GetColumns() &&
           row < Table->GetRows();
}

QRect TPanelEditFm::CellRect(int column, int row) const {
    return QRect(column * CellWidth, row * CellHeight, CellWidth, CellHeight);
}

void TPanelEditFm::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Beside a picture narrower than the buttons need.
    const QRegion beside = event->region().subtracted(PanelImage.rect());
    for (const QRect& r : beside) {
        painter.fillRect(r, palette().window());
    }
    // Only what was asked for: a hover move repaints two cells, not the whole picture.
    for (const QRect& r : event->region()) {
        const QRect part = r & PanelImage.rect();
        if (!part.isEmpty()) {
            painter.drawImage(part.topLeft(), PanelImage, part);
        }
    }
    if (HoverShown && InGrid(HoverColumn, HoverRow)) {
        const QRect cell = CellRect(HoverColumn, HoverRow);
        painter.setClipRegion(event->region());
        kiki::panel::frameRectInside(painter, cell, highlightColour);
        kiki::panel::frameRectInside(painter, cell.adjusted(1, 1, -1, -1), highlightColour);
    }
}

void TPanelEditFm::mouseMoveEvent(QMouseEvent* event) {
    FormMouseMove(event->position().toPoint());
    QDialog::mouseMoveEvent(event);
}

void TPanelEditFm::FormMouseMove(const QPoint& pos) {
    if (pos.x() < 0 || pos.y() < 0) {
        return;
    }
    const int column = pos.x() / CellWidth;
    const int row = pos.y() / CellHeight;
    if (HoverShown && column == HoverColumn && row == HoverRow) {
        return;
    }
    if (HoverShown && InGrid(HoverColumn, HoverRow)) {
        update(CellRect(HoverColumn, HoverRow)); // erases the old frame
    }
    HoverColumn = column;
    HoverRow = row;
    HoverShown = true;
    if (InGrid(column, row)) {
        update(CellRect(column, row));
    }
}

void TPanelEditFm::mousePressEvent(QMouseEvent* event) {
    event->accept();
    FormMouseDown(event->button());
}

// The cell acted on is the highlighted one, not the one under the click.
void TPanelEditFm::FormMouseDown(Qt::MouseButton button) {
    const int index = HoverIndex();
    if (index < 0 || (button != Qt::LeftButton && button != Qt::RightButton)) {
        return;
    }
    QToolTip::hideText();
    if (button == Qt::LeftButton) {
        TEditCommandFm editor(this);
        editor.LoadCell(Table->GetButton(index), Table);
        if (editor.exec() == QDialog::Accepted) {
            Modified = true;
        }
        return;
    }
    TInputStringFm input(this);
    if (input.exec() == QDialog::Accepted) {
        DrawLabel(input.VString()->text());
    }
}

// Into the picture itself, so that the next save writes it into the bitmap file. Labels do
// not count as a modification.
void TPanelEditFm::DrawLabel(const QString& text) {
    if (text.isEmpty()) {
        return;
    }
    QPainter painter(&PanelImage);
    painter.setFont(font());
    const QFontMetrics metrics(painter.font());
    const QRect box(QPoint(HoverColumn * CellWidth + 2, HoverRow * CellHeight + 2),
                    QSize(metrics.horizontalAdvance(text), metrics.height()));
    painter.fillRect(box, Qt::white);
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(box, Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
    painter.end();
    update(box);
}

bool TPanelEditFm::event(QEvent* event) {
    if (event->type() != QEvent::ToolTip) {
        return QDialog::event(event);
    }
    // Drawn by Qt over the window, never into the picture.
    auto* help = static_cast<QHelpEvent*>(event);
    const QPoint pos = help->pos();
    const int column = pos.x() / CellWidth;
    const int row = pos.y() / CellHeight;
    if (pos.x() < 0 || pos.y() < 0 || !InGrid(column, row) || pos.y() >= PanelImage.height()) {
        QToolTip::hideText();
        event->ignore();
        return true;
    }
    const QString summary =
        kiki::editor::cellSummary(Table->GetButton(row * Table->GetColumns() + column));
    QToolTip::showText(help->globalPos(), Qt::convertFromPlainText(summary, Qt::WhiteSpaceNoWrap),
                       this, CellRect(column, row));
    return true;
}

// No button of this window is a cancel button: Escape does nothing.
void TPanelEditFm::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

bool TPanelEditFm::Save() {
    if (!Table->WriteTable(this, PanelImage)) {
        return false; // the failure has been shown; the work stays here, unsaved
    }
    Modified = false;
    return true;
}

void TPanelEditFm::SaveButtonClick() {
    Save();
}

void TPanelEditFm::SaveQuitClick() {
    if (Save()) {
        accept();
    }
}

void TPanelEditFm::TyuusiButtonClick() {
    reject();
}

void TPanelEditFm::reject() {
    if (Modified && !kiki::MessageBox::question(this, QStringLiteral(u"キャンセルして良いですか？"),
                                                QStringLiteral(u"注意"))) {
        return;
    }
    QDialog::reject();
}
