#pragma once
// `PROGRAM --version`: the programs' one version (the project's, from CMake).

namespace kiki {

// The version, e.g. "0.1".
const char* version();

// True when the command line is exactly PROGRAM --version. Looked at before the
// application object exists, so that the window program answers without a display.
bool versionAsked(int argc, char** argv);

// Prints "PROGRAM VERSION" and a line feed on standard output. A Windows window program
// has no console of its own: without a standard output it borrows the console of the
// shell that started it.
void printVersion(const char* program);

} // namespace kiki
