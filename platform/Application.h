#pragma once
// The application object: an exception that escapes an event handler is shown in a
// message box with its text, titled with the application's name, and the program goes on.
#include <QApplication>

namespace kiki {

class Application : public QApplication {
    Q_OBJECT
public:
    Application(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;

    // Shows an error the way the application's error display does.
    static void showError(const QString& text);
};

} // namespace kiki
