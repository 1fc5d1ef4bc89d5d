// The yardstick for StartupMain.cpp: a bare Qt window with one button, ending as soon as it
// has painted once.
#include "StartupProbe.h"

#include <QApplication>
#include <QPushButton>
#include <QWidget>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QWidget window;
    window.resize(598, 467);
    QPushButton button(QStringLiteral("OK"), &window);
    button.move(376, 368);
    kiki::bench::QuitOnFirstPaint probe(&window);
    window.show();
    return QApplication::exec();
}
