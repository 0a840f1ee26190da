#pragma once

#include <QString>

// The checkout's source and build folders. They come from one generated unit, so a checkout
// in another folder changes that unit alone and every other object stays the same (ccache).
QString kioskSourceDir();
QString kioskBinaryDir();

// A file the build put beside the test executables (stand-in libraries, peers), by file name.
// Test targets get such names, never absolute paths, so their objects stay the same in another
// checkout.
QString builtFile(const char *fileName);
// A file of the checkout, by its path from the top folder.
QString sourceFile(const QString &relative);
