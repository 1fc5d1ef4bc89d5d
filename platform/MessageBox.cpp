#include "MessageBox.h"

#include <QApplication>
#include <QFontMetricsF>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTextLayout>
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace kiki {
namespace {

// A message box that shows its text as it is (no markup rendered, whatever the text looks
// like) and keeps each name in 「」 whole on one line. Qt breaks Japanese text between any two
// characters; so once the box has laid out its label, a name the label would break begins a
// line of its own, and a name wider than the label's room widens the box (within half the
// screen). What the user copies and a screen reader reads is then the text itself.
class PlainBox : public QMessageBox {
public:
    PlainBox(Icon icon, const QString& caption, const QString& text, QWidget* parent)
        : QMessageBox(icon, caption, QString(), NoButton, parent),
          label_(findChild<QLabel*>(QStringLiteral("qt_msgbox_label"))) {
        setTextFormat(Qt::PlainText);
        setText(text);
        if (label_) {
            label_->installEventFilter(this);
        }
    }

    // Details under the text, as they are too: Qt decides their format from the text itself.
    void setDetails(const QString& details) {
        setInformativeText(details);
        if (auto* label = findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
            label->setTextFormat(Qt::PlainText);
        }
    }

protected:
    // The box lays its label out again whenever it settles its size; the names are looked at
    // once it has.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == label_ && event->type() == QEvent::Resize && !checkQueued_) {
            checkQueued_ = true;
            QMetaObject::invokeMethod(
                this,
                [this] {
                    checkQueued_ = false;
                    keepNamesWhole();
                },
                Qt::QueuedConnection);
        }
        return QMessageBox::eventFilter(watched, event);
    }

private:
    void keepNamesWhole() {
        if (!label_->wordWrap()) {
            return; // each line of the text is one line of the label
        }
        const QString text = label_->text();
        const QFont font = label_->font();
        const int room = label_->contentsRect().width() - 2 * label_->margin();
        const qreal widest = MessageBox::widestName(text, font);
        if (!widened_ && widest > room) {
            widened_ = true;
            const int wide = std::min(static_cast<int>(std::ceil(widest)),
                                      screen()->availableGeometry().width() / 2);
            if (wide > room) {
                label_->setMinimumWidth(wide);
                setText(text); // the box lays itself out again around the wider label
                return;
            }
        }
        // Each pass only adds line breaks, so the passes end.
        const QString whole = MessageBox::keepNamesWhole(text, font, room);
        if (whole != text) {
            setText(whole);
        }
    }

    QLabel* label_;
    bool checkQueued_ = false;
    bool widened_ = false;
};

class WidgetHandler : public MessageBox::Handler {
public:
    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override {
        return showDetailed(parent, kind, caption, text, QString());
    }

    MessageBox::Answer showDetailed(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                                    const QString& text, const QString& details) override {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            // No windows (a console program): say it on stderr and take the safe answer.
            std::fprintf(stderr, "%s: %s\n", caption.toLocal8Bit().constData(),
                         text.toLocal8Bit().constData());
            return kind == MessageBox::Kind::Question ? MessageBox::Answer::No
                                                      : MessageBox::Answer::Ok;
        }
        PlainBox box(kind == MessageBox::Kind::Warning    ? QMessageBox::Warning
                     : kind == MessageBox::Kind::Question ? QMessageBox::Question
                                                          : QMessageBox::NoIcon,
                     caption, text, parent);
        box.setWindowModality(Qt::ApplicationModal);
        if (!details.isEmpty()) {
            box.setDetails(details);
        }
        if (caption.isEmpty()) {
            // An empty title would be replaced by the program's name; a blank one shows empty.
            box.setWindowTitle(QStringLiteral(" "));
        }
        if (kind == MessageBox::Kind::Question) {
            box.setStandardButtons(QMessageBox::Yes | QMessageBox::No);
            box.setDefaultButton(QMessageBox::Yes);
            return box.exec() == QMessageBox::Yes ? MessageBox::Answer::Yes
                                                  : MessageBox::Answer::No;
        }
        box.setStandardButtons(QMessageBox::Ok);
        box.exec();
        return MessageBox::Answer::Ok;
    }

    MessageBox::Answer showButton(QWidget* parent, const QString& caption,
                                  const QString& text) override {
        if (qobject_cast<QApplication*>(QCoreApplication::instance()) == nullptr) {
            return show(parent, MessageBox::Kind::Info, caption, text);
        }
        QMessageBox box(QMessageBox::NoIcon, caption.isEmpty() ? QStringLiteral(" ") : caption,
                        QString(), QMessageBox::NoButton, parent);
        box.setWindowModality(Qt::ApplicationModal);
        QPushButton* only = box.addButton(text, QMessageBox::AcceptRole);
        box.setDefaultButton(only);
        box.setEscapeButton(only);
        box.exec();
        return MessageBox::Answer::Ok;
    }
};

WidgetHandler widgetHandler;
std::atomic<MessageBox::Handler*> current{nullptr};
thread_local MessageBox::Handler* currentOfThread = nullptr;

MessageBox::Handler* handler() {
    if (currentOfThread) {
        return currentOfThread;
    }
    MessageBox::Handler* h = current.load();
    return h ? h : &widgetHandler;
}

} // namespace

void MessageBox::warning(QWidget* parent, const QString& text, const QString& caption) {
    handler()->show(parent, Kind::Warning, caption, text);
}

bool MessageBox::question(QWidget* parent, const QString& text, const QString& caption) {
    return handler()->show(parent, Kind::Question, caption, text) == Answer::Yes;
}

bool MessageBox::questionWithDetails(QWidget* parent, const QString& text, const QString& details,
                                     const QString& caption) {
    return handler()->showDetailed(parent, Kind::Question, caption, text, details) == Answer::Yes;
}

void MessageBox::info(QWidget* parent, const QString& text, const QString& caption) {
    handler()->show(parent, Kind::Info, caption, text);
}

void MessageBox::button(QWidget* parent, const QString& text, const QString& caption) {
    handler()->showButton(parent, caption, text);
}

namespace {

// Each name in 「」 of the text, by the places of its brackets.
template <typename Visit> void forEachName(const QString& text, Visit visit) {
    for (qsizetype open = text.indexOf(u'「'); open >= 0; open = text.indexOf(u'「', open + 1)) {
        const qsizetype close = text.indexOf(u'」', open + 1);
        if (close < 0) {
            return;
        }
        visit(open, close);
    }
}

// The place of the 「 of the first name, not at the paragraph's start, that a layout of this
// width breaks across two lines; -1 when there is none.
qsizetype firstBrokenName(const QString& paragraph, const QFont& font, qreal width) {
    QTextLayout layout(paragraph, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WordWrap); // as a label that wraps its words
    layout.setTextOption(option);
    std::vector<qsizetype> lineStarts;
    layout.beginLayout();
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        lineStarts.push_back(line.textStart());
    }
    layout.endLayout();
    qsizetype broken = -1;
    forEachName(paragraph, [&](qsizetype open, qsizetype close) {
        if (broken < 0 && open > 0 &&
            std::any_of(lineStarts.begin(), lineStarts.end(),
                        [&](qsizetype start) { return start > open && start <= close; })) {
            broken = open;
        }
    });
    return broken;
}

} // namespace

QString MessageBox::keepNamesWhole(const QString& text, const QFont& font, qreal width) {
    QString out = text;
    qsizetype start = 0; // of the paragraph looked at
    while (start <= out.size()) {
        qsizetype end = out.indexOf(u'\n', start);
        if (end < 0) {
            end = out.size();
        }
        const qsizetype open = firstBrokenName(out.mid(start, end - start), font, width);
        if (open < 0) {
            start = end + 1;
            continue;
        }
        // The name begins a paragraph of its own, whose later names are looked at next.
        out.insert(start + open, u'\n');
        start += open + 1;
    }
    return out;
}

qreal MessageBox::widestName(const QString& text, const QFont& font) {
    const QFontMetricsF metrics(font);
    qreal widest = 0;
    forEachName(text, [&](qsizetype open, qsizetype close) {
        widest = std::max(widest, metrics.horizontalAdvance(text.mid(open, close - open + 1)));
    });
    return widest;
}

MessageBox::Handler* MessageBox::setHandler(Handler* h) {
    return current.exchange(h);
}

ScriptedMessageBox::ScriptedMessageBox(MessageBox::Answer defaultAnswer, Scope scope)
    : defaultAnswer_(defaultAnswer), scope_(scope),
      previous_(scope == Scope::Thread ? std::exchange(currentOfThread, this)
                                       : MessageBox::setHandler(this)) {}

ScriptedMessageBox::~ScriptedMessageBox() {
    if (scope_ == Scope::Thread) {
        currentOfThread = previous_;
    } else {
        MessageBox::setHandler(previous_);
    }
}

std::vector<QString> ScriptedMessageBox::texts() const {
    std::vector<QString> out;
    out.reserve(shown_.size());
    for (const auto& s : shown_) {
        out.push_back(s.text);
    }
    return out;
}

MessageBox::Answer ScriptedMessageBox::show(QWidget* parent, MessageBox::Kind kind,
                                            const QString& caption, const QString& text) {
    return showDetailed(parent, kind, caption, text, QString());
}

MessageBox::Answer ScriptedMessageBox::showDetailed(QWidget*, MessageBox::Kind kind,
                                                    const QString& caption, const QString& text,
                                                    const QString& details) {
    shown_.push_back({kind, caption, text, details});
    if (kind != MessageBox::Kind::Question) {
        return MessageBox::Answer::Ok;
    }
    if (answers_.empty()) {
        return defaultAnswer_;
    }
    const MessageBox::Answer a = answers_.front();
    answers_.pop_front();
    return a;
}

} // namespace kiki
