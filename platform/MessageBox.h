#pragma once
// Message boxes behind static calls. The default handler shows a QMessageBox; tests
// install a ScriptedMessageBox and the command-line tool answers from its options.
#include <QString>
#include <deque>
#include <vector>

class QFont;
class QWidget;

namespace kiki {

class MessageBox {
public:
    enum class Kind { Warning, Question, Info };
    enum class Answer { Ok, Yes, No };

    class Handler {
    public:
        virtual ~Handler() = default;
        virtual Answer show(QWidget* parent, Kind kind, const QString& caption,
                            const QString& text) = 0;
        // The same box with details under its text; a handler that has no room for them
        // shows the text alone.
        virtual Answer showDetailed(QWidget* parent, Kind kind, const QString& caption,
                                    const QString& text, const QString& details) {
            (void)details;
            return show(parent, kind, caption, text);
        }
        // A box whose one button reads text; a handler that cannot show one shows the text
        // as an information box.
        virtual Answer showButton(QWidget* parent, const QString& caption, const QString& text) {
            return show(parent, Kind::Info, caption, text);
        }
    };

    // An error or refusal with an OK button (caption "警告" unless given).
    static void warning(QWidget* parent, const QString& text,
                        const QString& caption = QStringLiteral(u"警告"));
    // A question with Yes and No (caption "注意" unless given); true on Yes.
    static bool question(QWidget* parent, const QString& text,
                         const QString& caption = QStringLiteral(u"注意"));
    // The same question with details under its text (smaller, in the box's second line).
    static bool questionWithDetails(QWidget* parent, const QString& text, const QString& details,
                                    const QString& caption = QStringLiteral(u"注意"));
    // A box with an OK button that only waits for the user (empty caption unless given).
    static void info(QWidget* parent, const QString& text, const QString& caption = QString());

    // A box that waits for its one button, which reads text ("止める"): it has nothing else
    // to say.
    static void button(QWidget* parent, const QString& text, const QString& caption = QString());

    // The text as a box of this width lays it out with each name in 「」 on one line:
    // Japanese text breaks between any two characters, so a name a line would break begins a
    // line of its own (a line break before its 「). Nothing else changes: what the user copies
    // and a screen reader reads is the text and its names as they are.
    static QString keepNamesWhole(const QString& text, const QFont& font, qreal width);
    // The width of the widest name in 「」 of the text, its brackets included; 0 without one.
    static qreal widestName(const QString& text, const QFont& font);

    // Installs a handler (nullptr restores the default) and returns the previous one.
    static Handler* setHandler(Handler* handler);
};

// A handler for tests and scripts: answers questions from a queue, records everything.
// Installs itself on construction and restores the previous handler on destruction.
class ScriptedMessageBox : public MessageBox::Handler {
public:
    // Program: every thread's boxes (tests, the command-line tool). Thread: only the boxes of
    // the thread that made it, which go before the program's handler there; a background
    // reading thus answers its own questions without touching the windows' boxes.
    enum class Scope { Program, Thread };

    struct Shown {
        MessageBox::Kind kind;
        QString caption;
        QString text;
        QString details; // empty unless the box gave details
    };

    // defaultAnswer answers a question when the queue is empty.
    explicit ScriptedMessageBox(MessageBox::Answer defaultAnswer = MessageBox::Answer::No,
                                Scope scope = Scope::Program);
    ~ScriptedMessageBox() override;
    ScriptedMessageBox(const ScriptedMessageBox&) = delete;
    ScriptedMessageBox& operator=(const ScriptedMessageBox&) = delete;

    void queueAnswer(MessageBox::Answer answer) { answers_.push_back(answer); }
    const std::vector<Shown>& shown() const { return shown_; }
    std::vector<QString> texts() const;
    void clear() { shown_.clear(); }

    MessageBox::Answer show(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                            const QString& text) override;
    MessageBox::Answer showDetailed(QWidget* parent, MessageBox::Kind kind, const QString& caption,
                                    const QString& text, const QString& details) override;

private:
    MessageBox::Answer defaultAnswer_;
    std::deque<MessageBox::Answer> answers_;
    std::vector<Shown> shown_;
    Scope scope_;
    MessageBox::Handler* previous_;
};

} // namespace kiki
