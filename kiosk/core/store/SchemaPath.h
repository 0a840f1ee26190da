#pragma once

#include <QString>

// schema.sql in the source tree this program was built from: the fallback when the program
// folder ships none. Kept in one generated unit so the path reaches no other object file.
QString builtSchemaFile();
