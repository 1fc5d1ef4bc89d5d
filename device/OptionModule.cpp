/*
 * Holds the global OptionMdl pointer, which the constructor sets and the destructor clears, and
 * forwards folder, send and learn calls to the code that does the work. Sends use the RemoconPort
 * value held at the moment of the call.
 */
#include "OptionModule.h"

#include "Folders.h"
#include "GakusyuuForm.h"
#include "RemoconProtocol.h"

#include <stdexcept>

TOptionMdl* OptionMdl = nullptr;

TOptionMdl::TOptionMdl() {
    if (OptionMdl != nullptr) {
        throw std::logic_error("TOptionMdl: an option module exists already");
    }
    OptionMdl = this;
}

TOptionMdl::~TOptionMdl() {
    if (OptionMdl == this) {
        OptionMdl = nullptr;
    }
}

QString TOptionMdl::GetWorkFolder(QWidget* /*owner*/) {
    return kiki::folders::workFolder();
}

QString TOptionMdl::GetPublishFolder(QWidget* /*owner*/) {
    return kiki::folders::publishFolder();
}

QString TOptionMdl::SendRemocon(const std::string& codeText, int portIndex) const {
    return kiki::device::SendRemocon(codeText, portIndex, RemoconPort);
}

std::string TOptionMdl::LearnRemocon(QWidget* owner) {
    // exec blocks until the dialog closes; the text is copied out before the local dialog is
    // destroyed on return.
    TGakusyuuFm dialog(owner);
    dialog.exec();
    return dialog.LearnedText;
}

namespace kiki {

int parsePortSetting(const QVariant& stored, int defaultPort) {
    if (!stored.isValid()) {
        return defaultPort;
    }
    bool ok = false;
    const int value = stored.toString().toInt(&ok, 10);
    return ok ? value : defaultPort;
}

} // namespace kiki
