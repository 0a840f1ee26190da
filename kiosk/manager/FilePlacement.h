#pragma once

#include <QString>

// Moves `source` into `folder` (created when missing) under its own name and returns the
// bare file name. A file of that name already there is replaced whole (never left half
// written); across file systems the file is copied and the original removed once the copy
// is in place. A file already in the folder stays as it is. On failure: an empty name,
// the reason in *error, and the source where it was.
QString placeFileInFolder(const QString &source, const QString &folder, QString *error = nullptr);
