#pragma once

#include <QByteArray>

// Where the embedded database engine looks for the ICU libraries.
//
// The Firebird 3 engine finds ICU by trying to load library names for every version it knows,
// from 4.0 upwards, each under three spellings ("libicuuc.so.4", "libicuuc.so.4_19",
// "libicuuc.so.419", ...), until one loads; neither its configuration nor the environment
// changes that order. Each name that does not exist is searched for in every system library
// folder and its hardware-capability subfolders, so with ICU 72 installed the engine makes
// some ten thousand failed file opens before it finds it, once per engine module (engine,
// character-set library): seconds at start-up on a busy machine.
//
// This program already has the system's ICU loaded (Qt uses it). So the executable defines
// dlopen (every executable that links the kiosk exports it, as it does isc_start_transaction):
// a bare ICU library name is looked up in the folder of the ICU that is loaded, one file open
// instead of a search; every other name goes to the system's dlopen unchanged. With no ICU
// loaded, nothing changes.
namespace IcuLibrarySearch {

// The path to open for `file`: `icuFolder` + "/" + `file` when `file` is a bare ICU library
// name ("libicu" ... ".so" ..., no folder) and `icuFolder` is known; otherwise empty (open
// `file` as given).
QByteArray pathFor(const char *file, const QByteArray &icuFolder);

// The folder of the ICU common library loaded in this process; empty when none is loaded.
QByteArray loadedIcuFolder();

} // namespace IcuLibrarySearch
