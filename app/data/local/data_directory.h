#pragma once

#include <QString>

// The data folder: TILLO_ZANTO_DATA_DIR (untrimmed) when set and not empty; else "Tillo ZANTO Data"
// under LOCALAPPDATA (trimmed), with the database of the older folder "data" beside the program
// carried over once; else "data" beside the program. Created when missing; a folder that cannot be
// created raises FileSystemError.
QString dataDirectory();
// The same choice for a given program folder (the folder of the running executable in production).
QString dataDirectory(const QString &programDirectory);

// Copies the database with its log files from `oldDirectory` while `newDirectory` has no database.
// Files are copied under temporary names of this attempt alone and moved into place, replacing
// what is there, the database last, so a failed copy never leaves a partial database behind; a
// log the old folder lacks is removed from the new one. One call at a time in the process: a
// second caller waits, then finds the database in place. Failures are silent: the next call
// tries again.
void _migrateLegacyWindowsData(const QString &newDirectory, const QString &oldDirectory);

inline constexpr char16_t kDatabaseFileName[] = u"tillo_zanto.sqlite";
