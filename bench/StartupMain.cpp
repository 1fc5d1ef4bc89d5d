// Start-up to the first painted main window: the program's own start-up order (main window,
// option module, show), ending as soon as the main window has painted once. Timed from
// outside against StartupBare.cpp, built and run the same way.
#include "MainForm.h"
#include "OptionModule.h"
#include "StartupProbe.h"

#include <QApplication>
#include <memory>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::unique_ptr<TOptionMdl> options;
    TMainPanelFm form;
    options = std::make_unique<TOptionMdl>();
    kiki::bench::QuitOnFirstPaint probe(&form);
    form.show();
    return QApplication::exec();
}
