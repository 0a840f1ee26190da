#pragma once

#include <QString>

// The checkout's source and build folders. They come from one generated unit, so a checkout
// in another folder changes that unit alone and every other object stays the same (ccache).
QString kioskSourceDir();
QString kioskBinaryDir();
