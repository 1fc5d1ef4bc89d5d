#pragma once
// The application object: an exception that escapes an event handler is shown in a
// message box with its text, titled with the application's name, and the program goes on.
#include <QApplication>

class QTranslator;

namespace kiki {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error the way the application's error display does.
    static void showError(const QString& text);
};

// Installs Qt's own Japanese texts (standard buttons はい／いいえ／キャンセル, the edits' context
// menus) from qtbase_ja.qm: the "translations" folder beside the program first (the Windows
// package), then Qt's own. The translator belongs to the application; nullptr when no
// file was found, and the windows then keep Qt's English texts.
QTranslator* installQtTranslation(QCoreApplication& app);

} // namespace kiki
