// Start-up: a start while the program runs hands its path to the running program and ends.
// Otherwise the main window first (it creates the work folder), then the option module,
// then the message loop until the main window closes, and the end of the process.
#include "AppIcon.h"
#include "Application.h"
#include "MainForm.h"
#include "OptionModule.h"
#include "ProgramEnd.h"
#include "SingleInstance.h"
#include "VersionOption.h"

#include <QFileInfo>
#include <QTimer>
#include <exception>
#include <memory>

namespace {

// The table file named on the command line, made absolute here: the running program that
// may receive it works in another folder. Empty when none is given.
QString pathArgument(const QStringList& arguments) {
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (!arguments[i].isEmpty() && !arguments[i].startsWith(u'-')) {
            return QFileInfo(arguments[i]).absoluteFilePath();
        }
    }
    return QString();
}

int run(int argc, char** argv) {
    if (kiki::versionAsked(argc, argv)) {
        kiki::printVersion("kikipanel");
        return 0;
    }
    kiki::Application app(argc, argv);
    // The title of the error display.
    QCoreApplication::setApplicationName(QStringLiteral("kikipanel"));
    QCoreApplication::setApplicationVersion(QString::fromLatin1(kiki::version()));
    QGuiApplication::setWindowIcon(kiki::appIcon());
    // The desktop entry (kikipanel.desktop), for the icon and grouping of the windows.
    QGuiApplication::setDesktopFileName(QStringLiteral("kikipanel"));
    try {
        const QString path = pathArgument(QCoreApplication::arguments());
        kiki::instance::SingleInstance instance(QStringLiteral("kikipanel"));
        if (instance.start(path) == kiki::instance::SingleInstance::Role::HandedOver) {
            return 0;
        }
        std::unique_ptr<TOptionMdl> options; // outlives the window, which may still use it
        TMainPanelFm mainForm;
        options = std::make_unique<TOptionMdl>();
        QObject::connect(&instance, &kiki::instance::SingleInstance::received, &mainForm,
                         &TMainPanelFm::HandOver);
        mainForm.show();
        if (!path.isEmpty()) {
            // Once the message loop runs, with the main window behind the editor.
            QTimer::singleShot(0, &mainForm, [&mainForm, path] { mainForm.OpenFile(path); });
        }
        kiki::Application::exec();
    } catch (const std::exception& e) {
        kiki::Application::showError(QString::fromUtf8(e.what()));
    } catch (...) {
        kiki::Application::showError(QString());
    }
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    return kiki::endProgram(run(argc, argv));
}
