/*
 * Flushes the C output streams first, because TerminateProcess runs no exit handlers that would do
 * it.
 */
#include "ProgramEnd.h"

#include <QtGlobal>
#include <cstdio>
#ifdef Q_OS_WIN
#include <windows.h>
#endif

namespace kiki {

int endProgram(int status) {
    std::fflush(nullptr);
#ifdef Q_OS_WIN
    ::TerminateProcess(::GetCurrentProcess(), static_cast<UINT>(status));
#endif
    return status;
}

} // namespace kiki
