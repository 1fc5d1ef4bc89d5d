// Start-up: the main window first (it creates the work folder), then the option module,
// then the message loop until the main window closes.
#include "AppIcon.h"
#include "Application.h"
#include "MainForm.h"
#include "OptionModule.h"
#include "VersionOption.h"

#include <exception>
#include <memory>

int main(int argc, char** argv) {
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
        std::unique_ptr<TOptionMdl> options; // outlives the window, which may still use it
        TMainPanelFm mainForm;
        options = std::make_unique<TOptionMdl>();
        mainForm.show();
        kiki::Application::exec();
    } catch (const std::exception& e) {
        kiki::Application::showError(QString::fromUtf8(e.what()));
    } catch (...) {
        kiki::Application::showError(QString());
    }
    return 0;
}
