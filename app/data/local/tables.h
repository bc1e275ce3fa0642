#pragma once

#ifdef ZANTO_SCREEN_LAYER
#error "tables.h is the database engine's: screens read rows through table_rows.h, repositories and queries"
#endif

#include "data/local/table_base.h"
#include "data/local/table_rows.h"

// The table classes of the eighteen tables, generated from the column lists of table_rows.h.

#define ZANTO_DECLARE_ONE(TableClass, RowClass, CompanionClass, sqlName, COLUMNS, key, autoKey, ROWID) \
    ZANTO_DECLARE_TABLE(TableClass, RowClass, CompanionClass, sqlName, COLUMNS, ROWID)
ZANTO_FOR_EACH_TABLE(ZANTO_DECLARE_ONE)
#undef ZANTO_DECLARE_ONE
