#pragma once
// The option module: the device settings that every window and worker consults, and the
// two panel folders. One instance lives for the whole run, reached through OptionMdl.
#include <QString>
#include <QVariant>
#include <string>

class QWidget;

class TOptionMdl {
public:
    // The new instance becomes OptionMdl; a second one while it lives is refused
    // (std::logic_error), since every part of the program reads the one global.
    TOptionMdl();
    ~TOptionMdl();
    TOptionMdl(const TOptionMdl&) = delete;
    TOptionMdl& operator=(const TOptionMdl&) = delete;

    // COM port numbers, loaded when the main window is first shown. Any integer a stored
    // setting holds is kept; only typing limits them to 1..9.
    int RelayPort = 0;
    int RemoconPort = 0;
    // Output port (0..3) of the remote-control unit used by every send; not stored.
    int CurrentSendPort = 0;

    // The panel folders, computed at every call. Static: the main window asks for the
    // work folder while it is being created, before OptionMdl exists.
    static QString GetWorkFolder(QWidget* owner);
    static QString GetPublishFolder(QWidget* owner);

    // Sends one learned code (480 hexadecimal digits) through output port portIndex (0..3)
    // of the learning unit on RemoconPort. Returns the error text, "" on success.
    QString SendRemocon(const std::string& codeText, int portIndex) const;

    // Shows the learning dialog over owner until the unit has learned a code or the learn
    // has failed or been stopped. Returns the code text (480 hexadecimal digits), or ""
    // when nothing was learned.
    std::string LearnRemocon(QWidget* owner);
};

extern TOptionMdl* OptionMdl;

namespace kiki {

// The stored text of a port number as an integer: decimal, any value the int holds.
// A missing value, an empty text or anything that is not an integer gives defaultPort.
int parsePortSetting(const QVariant& stored, int defaultPort);

} // namespace kiki
