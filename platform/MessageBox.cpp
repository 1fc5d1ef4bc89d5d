#include "MessageBox.h"

#include <QApplication>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <atomic>
#include <cstdio>
#include <utility>

namespace kiki {
namespace {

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
        QMessageBox box(kind == MessageBox::Kind::Warning    ? QMessageBox::Warning
                        : kind == MessageBox::Kind::Question ? QMessageBox::Question
                                                             : QMessageBox::NoIcon,
                        caption, MessageBox::unbrokenNames(text), QMessageBox::NoButton, parent);
        box.setWindowModality(Qt::ApplicationModal);
        // Texts name files and quote them: whatever looks like HTML is shown as it is.
        box.setTextFormat(Qt::PlainText);
        if (!details.isEmpty()) {
            box.setInformativeText(details);
            // Qt decides the details' format from the text itself.
            if (auto* label =
                    box.findChild<QLabel*>(QStringLiteral("qt_msgbox_informativelabel"))) {
                label->setTextFormat(Qt::PlainText);
            }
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

QString MessageBox::unbrokenNames(const QString& text) {
    constexpr QChar joiner(0x2060); // WORD JOINER: no line break on either side
    QString out;
    out.reserve(text.size() * 2);
    int depth = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c == u'」' && depth > 0) {
            --depth;
        }
        // Between two characters of a name, not inside a surrogate pair.
        if (depth > 0 && i > 0 && text[i - 1] != u'「' && !c.isLowSurrogate() && c != u'\n') {
            out += joiner;
        }
        out += c;
        if (c == u'「') {
            ++depth;
        }
    }
    return out;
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
