/*
 * Wraps event delivery in a try block, so an exception from a handler ends in a message box
 * instead of unwinding through Qt's event loop, and loads Qt's Japanese texts during construction.
 */
#include "Application.h"

#include "MessageBox.h"

#include <QDir>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>
#include <exception>

namespace kiki {

Application::Application(int& argc, char** argv) : QApplication(argc, argv) {
    installQtTranslation(*this);
}

QTranslator* installQtTranslation(QCoreApplication& app) {
    const QString folders[] = {
        QDir(QCoreApplication::applicationDirPath()).filePath(QStringLiteral("translations")),
        QLibraryInfo::path(QLibraryInfo::TranslationsPath),
    };
    for (const QString& folder : folders) {
        // The application owns the translator that is kept; one that fails to load or install is
        // deleted before the next folder is tried.
        auto* translator = new QTranslator(&app);
        if (translator->load(QStringLiteral("qtbase_ja"), folder) &&
            QCoreApplication::installTranslator(translator)) {
            return translator;
        }
        delete translator;
    }
    return nullptr;
}

bool Application::notify(QObject* receiver, QEvent* event) {
    try {
        return QApplication::notify(receiver, event);
    } catch (const std::exception& e) {
        showError(QString::fromUtf8(e.what()));
    } catch (...) {
        showError(QString());
    }
    // Reached only after an exception: the event is reported as not handled.
    return false;
}

void Application::showError(const QString& text) {
    // An open modal dialog comes first as owner, since it blocks the other windows; without any
    // active window the owner is null.
    MessageBox::warning(activeModalWidget() ? activeModalWidget() : activeWindow(), text,
                        applicationDisplayName());
}

} // namespace kiki
