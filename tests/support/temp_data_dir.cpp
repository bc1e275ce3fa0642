/*
 * Swaps TILLO_ZANTO_DATA_DIR for a temporary folder and later puts the old value back, keeping
 * unset distinct from empty.
 */
#include "temp_data_dir.h"

TempDataDir::TempDataDir()
{
    _hadPrevious = qEnvironmentVariableIsSet("TILLO_ZANTO_DATA_DIR");
    _previous = qgetenv("TILLO_ZANTO_DATA_DIR");
    qputenv("TILLO_ZANTO_DATA_DIR", _dir.path().toUtf8());
}

TempDataDir::~TempDataDir()
{
    if (_hadPrevious)
        qputenv("TILLO_ZANTO_DATA_DIR", _previous);
    else
        qunsetenv("TILLO_ZANTO_DATA_DIR");
}
