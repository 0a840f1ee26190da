#pragma once

#include <QPixmap>

#include <future>

// What the loader's first paint needs and the database does not: the loader's full-screen
// picture and the font database. A StartupPrefetch reads both on worker threads while the
// main thread opens the database; its destructor waits for them.
class StartupPrefetch
{
public:
    StartupPrefetch();
    ~StartupPrefetch();
    StartupPrefetch(const StartupPrefetch &) = delete;
    StartupPrefetch &operator=(const StartupPrefetch &) = delete;

    // Waits until both are read (the picture stays for loaderPicture()).
    void finishReading();

private:
    std::future<void> m_fonts;
};

// The loader's picture (image/K_SPLASH.jpg in the program folder), decoded once for the loader
// and the splash that follows it: taken from the prefetch when that decoded this file, else
// read here. A file changed since is read again. Null when the file cannot be read.
QPixmap loaderPicture();
