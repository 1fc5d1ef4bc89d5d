#include "Application.h"

#include "MessageBox.h"

#include <exception>

namespace kiki {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QString());
    }
    return false;
}

void Application::showError(const QString& text) {
    MessageBox::warning(activeModalWidget() ? activeModalWidget() : activeWindow(), text,
                        applicationDisplayName());
}

} // namespace kiki
