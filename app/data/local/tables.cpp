/*
 * Expands ZANTO_DEFINE_TABLE_INFO once for each table, generating the out-of-line table
 * definitions.
 */
#include "data/local/tables.h"

#include <string_view>

ZANTO_FOR_EACH_TABLE(ZANTO_DEFINE_TABLE_INFO)
