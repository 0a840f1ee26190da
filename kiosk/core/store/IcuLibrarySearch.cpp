/*
 * Reroutes dlopen calls that name an ICU library by bare file name to the folder of the ICU this
 * process already loaded, while every other call goes to the system's dlopen unchanged.
 */
#include "core/store/IcuLibrarySearch.h"

#include <dlfcn.h>
#include <link.h>

#include <cstring>

namespace IcuLibrarySearch {

QByteArray pathFor(const char *file, const QByteArray &icuFolder)
{
    // A name containing a slash already names its folder, so it is opened as given.
    if (!file || icuFolder.isEmpty() || std::strchr(file, '/'))
        return {};
    // For example, "libicuuc.so.72" with folder "/usr/lib" gives "/usr/lib/libicuuc.so.72", and
    // "libfoo.so" gives empty.
    if (std::strncmp(file, "libicu", 6) != 0 || !std::strstr(file, ".so"))
        return {};
    return icuFolder + '/' + file;
}

QByteArray loadedIcuFolder()
{
    QByteArray folder;
    dl_iterate_phdr(
        [](dl_phdr_info *info, size_t, void *data) -> int {
            const char *name = info->dlpi_name;
            const char *slash = name ? std::strrchr(name, '/') : nullptr;
            // The first loaded object named libicuuc.so.* decides the folder, and returning 1 ends
            // the walk.
            if (!slash || std::strncmp(slash + 1, "libicuuc.so.", 12) != 0)
                return 0;
            *static_cast<QByteArray *>(data) = QByteArray(name, int(slash - name));
            return 1;
        },
        &folder);
    return folder;
}

} // namespace IcuLibrarySearch

// See IcuLibrarySearch.h. The system's dlopen is the next definition after this executable's.
extern "C" __attribute__((visibility("default"))) void *dlopen(const char *file, int mode) noexcept
{
    using DlopenFn = void *(*)(const char *, int);
    static const DlopenFn systemDlopen = reinterpret_cast<DlopenFn>(dlsym(RTLD_NEXT, "dlopen"));
    if (file && std::strncmp(file, "libicu", 6) == 0) {
        // The folder is looked up once, at the first ICU request, and kept for the process.
        static const QByteArray folder = IcuLibrarySearch::loadedIcuFolder();
        const QByteArray path = IcuLibrarySearch::pathFor(file, folder);
        if (!path.isEmpty())
            return systemDlopen(path.constData(), mode);
    }
    return systemDlopen(file, mode);
}
