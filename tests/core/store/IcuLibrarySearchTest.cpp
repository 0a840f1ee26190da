#include "core/store/IcuLibrarySearch.h"

#include <gtest/gtest.h>

#include <dlfcn.h>
#include <link.h>

#include <QString>

namespace {

TEST(IcuLibrarySearch, OnlyBareIcuNamesGoToTheLoadedIcusFolder)
{
    const QByteArray folder("/usr/lib/icu");
    struct Case
    {
        const char *file;
        QByteArray expected;
    } cases[] = {
        {"libicuuc.so.4", "/usr/lib/icu/libicuuc.so.4"},
        {"libicui18n.so.72_19", "/usr/lib/icu/libicui18n.so.72_19"},
        {"libicuuc.so.5", "/usr/lib/icu/libicuuc.so.5"},
        // a path, another library, a name without .so, no name: opened as given
        {"/opt/icu/libicuuc.so.72", {}},
        {"lib/libicuuc.so.72", {}},
        {"libEngine12.so", {}},
        {"libfbclient.so.2", {}},
        {"libicu", {}},
        {nullptr, {}},
    };
    for (const Case &c : cases)
        EXPECT_EQ(IcuLibrarySearch::pathFor(c.file, folder), c.expected) << (c.file ? c.file : "(null)");
    // with no ICU loaded every name is opened as given
    EXPECT_TRUE(IcuLibrarySearch::pathFor("libicuuc.so.4", QByteArray()).isEmpty());
}

// The test program links the kiosk, so the engine's dlopen calls reach the program's own: a
// version that is not installed fails at once with the system's error for the folder's path, the
// installed one is the library already loaded, and other names load as before.
TEST(IcuLibrarySearch, TheProgramsDlopenLooksInTheLoadedIcusFolder)
{
    const QByteArray folder = IcuLibrarySearch::loadedIcuFolder();
    ASSERT_FALSE(folder.isEmpty()) << "Qt is expected to have loaded the system's ICU";

    dlerror();
    EXPECT_EQ(dlopen("libicuuc.so.4_19", RTLD_NOW), nullptr);
    const char *error = dlerror();
    ASSERT_NE(error, nullptr);
    EXPECT_TRUE(QString::fromLocal8Bit(error).startsWith(QString::fromLocal8Bit(folder + "/libicuuc.so.4_19")))
        << error;

    // the loaded one, under its own name
    void *loaded = nullptr;
    dl_iterate_phdr(
        [](dl_phdr_info *i, size_t, void *out) -> int {
            const QByteArray name(i->dlpi_name ? i->dlpi_name : "");
            if (!name.contains("/libicuuc.so."))
                return 0;
            *static_cast<void **>(out) = dlopen(name.constData(), RTLD_NOW | RTLD_NOLOAD);
            return 1;
        },
        &loaded);
    ASSERT_NE(loaded, nullptr);
    void *bare = nullptr;
    for (int major = 50; major < 100 && !bare; ++major)
        bare = dlopen(QByteArray("libicuuc.so." + QByteArray::number(major)).constData(), RTLD_NOW | RTLD_NOLOAD);
    EXPECT_EQ(bare, loaded);

    void *client = dlopen("libfbclient.so.2", RTLD_NOW);
    EXPECT_NE(client, nullptr) << dlerror();
    if (bare)
        dlclose(bare);
    if (client)
        dlclose(client);
    dlclose(loaded);
}

} // namespace
