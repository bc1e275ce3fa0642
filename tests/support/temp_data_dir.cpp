#include "temp_data_dir.h"

TempDataDir::TempDataDir()
{
    m_hadPrevious = qEnvironmentVariableIsSet("TILLO_ZANTO_DATA_DIR");
    m_previous = qgetenv("TILLO_ZANTO_DATA_DIR");
    qputenv("TILLO_ZANTO_DATA_DIR", m_dir.path().toUtf8());
}

TempDataDir::~TempDataDir()
{
    if (m_hadPrevious)
        qputenv("TILLO_ZANTO_DATA_DIR", m_previous);
    else
        qunsetenv("TILLO_ZANTO_DATA_DIR");
}
