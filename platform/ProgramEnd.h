#pragma once
// The end of a program with windows, once main's own objects are gone.
//
// On Windows a program whose learning dialog has run could stay in the process list for ever
// after its last window closed: while the libraries are unloaded after main, the C++ library
// (libstdc++-6.dll) deletes its thread key and waits on the threads library's key lock, and the
// exit of a worker thread had left that lock counted as held by a reader that never let go. So
// the process ends right here instead, without that unloading: by then every file is written
// and closed and the settings are stored, which is all the unloading would have left to do.
namespace kiki {

// Flushes the C streams and ends the process with status on Windows; elsewhere returns status
// for main to return.
int endProgram(int status);

} // namespace kiki
