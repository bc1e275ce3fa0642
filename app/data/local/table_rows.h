/*
 * Generates a plain row struct and a companion struct for each table from one macro column list,
 * so a column is added, dropped or retyped in a single place. ZANTO_FOR_EACH_TABLE hands every
 * table's description to whatever macro it is given: here ZANTO_DECLARE_ROW_ONE turns it into
 * types, while tables.h and tables.cpp run the same list again for the table classes and the
 * definitions. A column list works the same way one level down, applying the macro passed as C to
 * its columns in order. The SQL name and default travel in the list, but the types made here use
 * neither.
 */
#pragma once

#include "data/local/field_type.h"
#include "data/local/value.h"

#include "core/json.h"

#include <QString>

#include <cstddef>
#include <vector>

// The row and companion types of the eighteen tables, and nothing of the engine: screens read rows
// through this header alone, so none of them can reach a statement. What maps, binds, checks and
// describes the tables for SQL is in tables.h.

struct ColumnValue;

// Both constants fill the nullable argument of FieldType, so the flag answers "may this be null?"
// and NotNull is therefore the false one. Exchanging the two values would still read well in the
// lists, yet it would turn required fields into nullable ones and the other way round.
inline constexpr bool NotNull = false;
// A nullable column becomes an optional field: watchOpenSessionNumber relies on this when it
// passes Session::number on as a std::optional<qint64>. Readers have to handle the empty case
// apart from zero or empty text; an Item without priceCents is not an Item priced at 0.
inline constexpr bool Nullable = true;

// The eighteen tables, each described once by its column list (declaration order):
// C(rowField, sql_column, type, NotNull|Nullable, default). Everything else is generated.

#define ZANTO_MENUS_COLUMNS(C)                                   \
    C(id, id, Integer, NotNull, NoDefault)                       \
    C(name, name, Text, NotNull, NoDefault)                      \
    C(namesJson, names_json, Text, NotNull, defaultText(u"{}"))  \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// C has room for names, a type, a null flag and a default, so the list cannot express that menuId
// refers to a row of menus; the link is by value only. sortOrder falls back to 0, so several
// categories can tie, and a reader that needs a stable order must add a second sort key, as
// watchUnpaidTableOrders does with clientUuid.
#define ZANTO_CATEGORIES_COLUMNS(C)                              \
    C(id, id, Integer, NotNull, NoDefault)                       \
    C(menuId, menu_id, Integer, NotNull, NoDefault)              \
    C(name, name, Text, NotNull, NoDefault)                      \
    C(namesJson, names_json, Text, NotNull, defaultText(u"{}"))  \
    C(imageUrl, image_url, Text, Nullable, NoDefault)            \
    C(sortOrder, sort_order, Integer, NotNull, defaultInt(0))    \
    C(prepMinutes, prep_minutes, Integer, Nullable, NoDefault)   \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// The defaults belong to the SQL side: ZANTO_ROW_FIELD drops that argument and writes field{}. An
// Item built in code therefore starts with isActive false, an empty unit and an empty
// optionIdsJson, not with true, "piece" and "[]". Code that makes an Item by hand has to set these
// itself; an empty string is not even valid JSON.
#define ZANTO_ITEMS_COLUMNS(C)                                          \
    C(id, id, Integer, NotNull, NoDefault)                              \
    C(menuId, menu_id, Integer, NotNull, NoDefault)                     \
    C(categoryId, category_id, Integer, Nullable, NoDefault)            \
    C(name, name, Text, NotNull, NoDefault)                             \
    C(namesJson, names_json, Text, NotNull, defaultText(u"{}"))         \
    C(imageUrl, image_url, Text, Nullable, NoDefault)                   \
    C(priceCents, price_cents, Integer, Nullable, NoDefault)            \
    C(sortOrder, sort_order, Integer, NotNull, defaultInt(0))           \
    C(isActive, is_active, Boolean, NotNull, defaultBool(true))         \
    C(optionIdsJson, option_ids_json, Text, NotNull, defaultText(u"[]")) \
    C(unit, unit, Text, NotNull, defaultText(u"piece"))                 \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// priceDeltaCents is NotNull with a default of 0, so it can be added up without a null check,
// whereas the priceCents of an item can be empty and must be tested first. Unlike menus,
// categories and items, this list has no updatedAt, so a row cannot tell when it last changed.
#define ZANTO_ITEM_OPTIONS_COLUMNS(C)                                   \
    C(id, id, Integer, NotNull, NoDefault)                              \
    C(menuId, menu_id, Integer, NotNull, NoDefault)                     \
    C(name, name, Text, NotNull, NoDefault)                             \
    C(namesJson, names_json, Text, NotNull, defaultText(u"{}"))         \
    C(priceDeltaCents, price_delta_cents, Integer, NotNull, defaultInt(0)) \
    C(isActive, is_active, Boolean, NotNull, defaultBool(true))

// The doubled word in the macro name is the common ZANTO_ prefix followed by the SQL name
// zanto_tables. menuId is Nullable here, though it is NotNull in categories, items and
// item_options, so code shared between them must allow for a table without a menu. A missing
// reservation is a null reservationJson, not an empty object as with namesJson.
#define ZANTO_ZANTO_TABLES_COLUMNS(C)                                   \
    C(id, id, Integer, NotNull, NoDefault)                              \
    C(code, code, Text, NotNull, NoDefault)                             \
    C(name, name, Text, NotNull, NoDefault)                             \
    C(menuId, menu_id, Integer, Nullable, NoDefault)                    \
    C(capacity, capacity, Integer, Nullable, NoDefault)                 \
    C(roomId, room_id, Integer, Nullable, NoDefault)                    \
    C(roomName, room_name, Text, Nullable, NoDefault)                   \
    C(status, status, Text, NotNull, defaultText(u"free"))              \
    C(reservationJson, reservation_json, Text, Nullable, NoDefault)     \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// canAcceptPayment defaults to false in SQL, and a value-initialised StaffData starts with false
// as well, so the permission has to be granted explicitly on either path. role is Nullable and
// needs a check before it is compared or shown.
#define ZANTO_STAFF_COLUMNS(C)                                          \
    C(id, id, Integer, NotNull, NoDefault)                              \
    C(name, name, Text, NotNull, NoDefault)                             \
    C(role, role, Text, Nullable, NoDefault)                            \
    C(canAcceptPayment, can_accept_payment, Boolean, NotNull, defaultBool(false)) \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// line_count is the count of the order's lines, written with them by every write of lines
// (OrderLines); NULL on an order written before it was kept. lines_damaged: the lines were found
// disagreeing with the order's count and its total (damage, not a count an older build left stale);
// cleared when a write of lines makes the total again from them. total_from_lines: true where the
// till made the total from the lines (a sale, a split, a merge), false where the back office set it
// (a pulled order, or a total the pull changed), NULL on an order written before it was kept.
#define ZANTO_ORDERS_COLUMNS(C)                                                   \
    C(clientUuid, client_uuid, Text, NotNull, NoDefault)                          \
    C(serverId, server_id, Integer, Nullable, NoDefault)                          \
    C(serverNumber, server_number, Integer, Nullable, NoDefault)                  \
    C(localNumber, local_number, Text, Nullable, NoDefault)                       \
    C(tableId, table_id, Integer, Nullable, NoDefault)                            \
    C(waiterId, waiter_id, Integer, Nullable, NoDefault)                          \
    C(staffSessionId, staff_session_id, Integer, Nullable, NoDefault)             \
    C(status, status, Text, NotNull, defaultText(u"pending"))                     \
    C(paymentStatus, payment_status, Text, NotNull, defaultText(u"unpaid"))       \
    C(paymentMethod, payment_method, Text, Nullable, NoDefault)                   \
    C(note, note, Text, Nullable, NoDefault)                                      \
    C(channel, channel, Text, Nullable, NoDefault)                                \
    C(deliveryMethodId, delivery_method_id, Integer, Nullable, NoDefault)         \
    C(deliveryMethodKey, delivery_method_key, Text, Nullable, NoDefault)          \
    C(deliveryMethodName, delivery_method_name, Text, Nullable, NoDefault)        \
    C(deliveryCustomerName, delivery_customer_name, Text, Nullable, NoDefault)    \
    C(deliveryPhone, delivery_phone, Text, Nullable, NoDefault)                   \
    C(deliveryAddress, delivery_address, Text, Nullable, NoDefault)               \
    C(deliveryFeeCents, delivery_fee_cents, Integer, NotNull, defaultInt(0))      \
    C(totalCents, total_cents, Integer, NotNull, defaultInt(0))                   \
    C(cashCents, cash_cents, Integer, NotNull, defaultInt(0))                     \
    C(cardCents, card_cents, Integer, NotNull, defaultInt(0))                     \
    C(mergedIntoUuid, merged_into_uuid, Text, Nullable, NoDefault)                \
    C(splitFromUuid, split_from_uuid, Text, Nullable, NoDefault)                  \
    C(customerId, customer_id, Integer, Nullable, NoDefault)                      \
    C(customerPhone, customer_phone, Text, Nullable, NoDefault)                   \
    C(customerName, customer_name, Text, Nullable, NoDefault)                     \
    C(marketingConsent, marketing_consent, Boolean, NotNull, defaultBool(false))  \
    C(businessDayUuid, business_day_uuid, Text, Nullable, NoDefault)              \
    C(scheduledFor, scheduled_for, DateTime, Nullable, NoDefault)                 \
    C(prepPrintCount, prep_print_count, Integer, NotNull, defaultInt(0))          \
    C(receiptPrintCount, receipt_print_count, Integer, NotNull, defaultInt(0))    \
    C(createdAt, created_at, DateTime, NotNull, NoDefault)                        \
    C(synced, synced, Boolean, NotNull, defaultBool(false))                       \
    C(lineCount, line_count, Integer, Nullable, NoDefault)                       \
    C(linesDamaged, lines_damaged, Boolean, NotNull, defaultBool(false))          \
    C(totalFromLines, total_from_lines, Boolean, Nullable, NoDefault)

// The id comes from the database (autoIncrementKey is true for this table), while orderUuid is
// Text because the orders table is keyed by client_uuid. A line carries its own name, unit, price
// and option ids, and itemId may be null, so a line can be shown without looking up an item. A
// value-initialised OrderItem has quantity 0; the default of 1 applies in SQL only.
#define ZANTO_ORDER_ITEMS_COLUMNS(C)                                        \
    C(id, id, Integer, NotNull, NoDefault)                                  \
    C(orderUuid, order_uuid, Text, NotNull, NoDefault)                      \
    C(itemId, item_id, Integer, Nullable, NoDefault)                        \
    C(name, name, Text, NotNull, NoDefault)                                 \
    C(unitPriceCents, unit_price_cents, Integer, Nullable, NoDefault)       \
    C(quantity, quantity, Integer, NotNull, defaultInt(1))                  \
    C(lineTotalCents, line_total_cents, Integer, Nullable, NoDefault)       \
    C(optionIdsJson, option_ids_json, Text, NotNull, defaultText(u"[]"))    \
    C(unit, unit, Text, NotNull, defaultText(u"piece"))                     \
    C(comment, comment, Text, Nullable, NoDefault)

// The key is the Text operationUuid with no default, so whoever queues an operation must supply
// it, along with type, payloadJson and createdAt. The status default has to stay the same word
// that watchPendingOperations filters on; if one changes alone, newly queued rows drop out of that
// count.
#define ZANTO_OUTBOX_COLUMNS(C)                                             \
    C(operationUuid, operation_uuid, Text, NotNull, NoDefault)              \
    C(type, type, Text, NotNull, NoDefault)                                 \
    C(payloadJson, payload_json, Text, NotNull, NoDefault)                  \
    C(createdAt, created_at, DateTime, NotNull, NoDefault)                  \
    C(attempts, attempts, Integer, NotNull, defaultInt(0))                  \
    C(status, status, Text, NotNull, defaultText(u"pending"))               \
    C(lastError, last_error, Text, Nullable, NoDefault)                     \
    C(nextAttemptAt, next_attempt_at, DateTime, Nullable, NoDefault)

// Close to the outbox list but not interchangeable with it: the key is an auto-incremented id, the
// delay column is notBefore instead of nextAttemptAt, and createdAt comes last. Code that fills
// these structs by position would therefore put values in the wrong fields if it were copied from
// one to the other. watchPendingOperations does not count these rows.
#define ZANTO_PRINT_OUTBOX_COLUMNS(C)                                       \
    C(id, id, Integer, NotNull, NoDefault)                                  \
    C(type, type, Text, NotNull, NoDefault)                                 \
    C(payloadJson, payload_json, Text, NotNull, NoDefault)                  \
    C(attempts, attempts, Integer, NotNull, defaultInt(0))                  \
    C(status, status, Text, NotNull, defaultText(u"pending"))               \
    C(lastError, last_error, Text, Nullable, NoDefault)                     \
    C(notBefore, not_before, DateTime, Nullable, NoDefault)                 \
    C(createdAt, created_at, DateTime, NotNull, NoDefault)

// The value is Text whatever it represents, so numbers and flags must be converted by the code
// that reads and writes them. No column has a default, which means an insert has to give updatedAt
// too.
#define ZANTO_APP_STATE_ENTRIES_COLUMNS(C)                                  \
    C(key, key, Text, NotNull, NoDefault)                                   \
    C(value, value, Text, NotNull, NoDefault)                               \
    C(updatedAt, updated_at, DateTime, NotNull, NoDefault)

// The first four columns are NotNull without a default, so a peer can be stored only once its
// uuid, name, host and port are all known. lastSeenAt may stay empty, and an empty value must not
// be read as a very old time.
#define ZANTO_PEERS_COLUMNS(C)                                              \
    C(uuid, uuid, Text, NotNull, NoDefault)                                 \
    C(name, name, Text, NotNull, NoDefault)                                 \
    C(host, host, Text, NotNull, NoDefault)                                 \
    C(port, port, Integer, NotNull, NoDefault)                              \
    C(isHub, is_hub, Boolean, NotNull, defaultBool(false))                  \
    C(lastSeenAt, last_seen_at, DateTime, Nullable, NoDefault)

// The same key and value shape as app_state_entries but without updatedAt, so a reader cannot
// judge the age of an entry from its row. An unset entry is an absent row, since value cannot be
// null.
#define ZANTO_SYNC_STATE_ENTRIES_COLUMNS(C)                                 \
    C(key, key, Text, NotNull, NoDefault)                                   \
    C(value, value, Text, NotNull, NoDefault)

// The date is Text and reaches the listener of watchOpenBusinessDay unchanged. That query ranks
// open days by id and not by date: with open rows 7 and 8 it reports the date of row 8, even if
// row 7 holds the later date. Its filter uses the same word as the status default, so both must
// change together.
#define ZANTO_BUSINESS_DAYS_COLUMNS(C)                                      \
    C(id, id, Integer, NotNull, NoDefault)                                  \
    C(clientUuid, client_uuid, Text, Nullable, NoDefault)                   \
    C(date, date, Text, NotNull, NoDefault)                                 \
    C(status, status, Text, NotNull, defaultText(u"open"))

// Apart from id and status, the columns are Nullable, including the count and the totals, so a sum
// over sessions has to decide what an empty total counts for. A session with a null waiterId
// matches no waiter in watchOpenSessionNumber, because an SQL comparison with null is not true.
#define ZANTO_SESSIONS_COLUMNS(C)                                           \
    C(id, id, Integer, NotNull, NoDefault)                                  \
    C(clientUuid, client_uuid, Text, Nullable, NoDefault)                   \
    C(number, number, Integer, Nullable, NoDefault)                         \
    C(waiterId, waiter_id, Integer, Nullable, NoDefault)                    \
    C(openedAt, opened_at, DateTime, Nullable, NoDefault)                   \
    C(closedAt, closed_at, DateTime, Nullable, NoDefault)                   \
    C(ordersCount, orders_count, Integer, Nullable, NoDefault)              \
    C(salesTotalCents, sales_total_cents, Integer, Nullable, NoDefault)     \
    C(cashTotalCents, cash_total_cents, Integer, Nullable, NoDefault)       \
    C(cardTotalCents, card_total_cents, Integer, Nullable, NoDefault)       \
    C(onlineTotalCents, online_total_cents, Integer, Nullable, NoDefault)   \
    C(unpaidTotalCents, unpaid_total_cents, Integer, Nullable, NoDefault)   \
    C(status, status, Text, NotNull, defaultText(u"open"))

// ordersCount has the same name as in sessions but is NotNull with a default of 0 here and
// Nullable there, so the two fields have different types. phone is required while phoneRaw may be
// missing, so lookups should rely on phone. The favourites are JSON arrays held as text, with "[]"
// as the empty form.
#define ZANTO_CUSTOMERS_COLUMNS(C)                                                \
    C(id, id, Integer, NotNull, NoDefault)                                        \
    C(phone, phone, Text, NotNull, NoDefault)                                     \
    C(phoneRaw, phone_raw, Text, Nullable, NoDefault)                             \
    C(name, name, Text, Nullable, NoDefault)                                      \
    C(email, email, Text, Nullable, NoDefault)                                    \
    C(marketingConsent, marketing_consent, Boolean, NotNull, defaultBool(false))  \
    C(preferencesNote, preferences_note, Text, Nullable, NoDefault)               \
    C(ordersCount, orders_count, Integer, NotNull, defaultInt(0))                 \
    C(ordersTotalCents, orders_total_cents, Integer, NotNull, defaultInt(0))      \
    C(firstOrderAt, first_order_at, DateTime, Nullable, NoDefault)                \
    C(lastOrderAt, last_order_at, DateTime, Nullable, NoDefault)                  \
    C(favoriteItemsJson, favorite_items_json, Text, NotNull, defaultText(u"[]"))  \
    C(favoriteOptionsJson, favorite_options_json, Text, NotNull, defaultText(u"[]")) \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// customerId is required here, while on an order it is Nullable: an order can exist without a
// customer, an address cannot. The list has no way to say that a customer has a single default
// address, so code that sets isDefault on one row has to consider the customer's other rows as
// well.
#define ZANTO_CUSTOMER_ADDRESSES_COLUMNS(C)                                 \
    C(id, id, Integer, NotNull, NoDefault)                                  \
    C(customerId, customer_id, Integer, NotNull, NoDefault)                 \
    C(label, label, Text, Nullable, NoDefault)                              \
    C(address, address, Text, NotNull, NoDefault)                           \
    C(deliveryZoneId, delivery_zone_id, Integer, Nullable, NoDefault)       \
    C(isDefault, is_default, Boolean, NotNull, defaultBool(false))          \
    C(usedCount, used_count, Integer, NotNull, defaultInt(0))               \
    C(lastUsedAt, last_used_at, DateTime, Nullable, NoDefault)

// categoryIdsJson and categoryIds are separate columns, as are itemIdsJson and itemIds, and
// nothing in the list keeps a pair in step. The Json ones are never null and start as "[]"; the
// others can be null, so a reader must pick the right one by name. host and port are Nullable
// here, unlike those of a peer, and need a check before a connection is opened.
#define ZANTO_PRINTERS_COLUMNS(C)                                                 \
    C(id, id, Integer, NotNull, NoDefault)                                        \
    C(name, name, Text, NotNull, NoDefault)                                       \
    C(usage, usage, Text, Nullable, NoDefault)                                    \
    C(usageLabel, usage_label, Text, Nullable, NoDefault)                         \
    C(isPreparation, is_preparation, Boolean, NotNull, defaultBool(false))        \
    C(mode, mode, Text, Nullable, NoDefault)                                      \
    C(host, host, Text, Nullable, NoDefault)                                      \
    C(port, port, Integer, Nullable, NoDefault)                                   \
    C(dots, dots, Integer, Nullable, NoDefault)                                   \
    C(sortOrder, sort_order, Integer, NotNull, defaultInt(0))                     \
    C(language, language, Text, Nullable, NoDefault)                              \
    C(arabicFontSize, arabic_font_size, Integer, Nullable, NoDefault)             \
    C(categoryIdsJson, category_ids_json, Text, NotNull, defaultText(u"[]"))      \
    C(itemIdsJson, item_ids_json, Text, NotNull, defaultText(u"[]"))              \
    C(categoryIds, category_ids, Text, Nullable, NoDefault)                       \
    C(itemIds, item_ids, Text, Nullable, NoDefault)                               \
    C(usageLabelFr, usage_label_fr, Text, Nullable, NoDefault)                    \
    C(updatedAt, updated_at, DateTime, Nullable, NoDefault)

// (TableClass, RowClass, CompanionClass, "sql_name", COLUMNS, "key", autoIncrementKey, rowid)
#define ZANTO_FOR_EACH_TABLE(T)                                                                         \
    T(MenusTable, MenusData, MenusCompanion, "menus", ZANTO_MENUS_COLUMNS, "id", false, NoRowid)         \
    T(CategoriesTable, Category, CategoriesCompanion, "categories", ZANTO_CATEGORIES_COLUMNS, "id", false, NoRowid) \
    T(ItemsTable, Item, ItemsCompanion, "items", ZANTO_ITEMS_COLUMNS, "id", false, NoRowid)               \
    T(ItemOptionsTable, ItemOption, ItemOptionsCompanion, "item_options", ZANTO_ITEM_OPTIONS_COLUMNS, "id", false, NoRowid) \
    T(ZantoTablesTable, ZantoTable, ZantoTablesCompanion, "zanto_tables", ZANTO_ZANTO_TABLES_COLUMNS, "id", false, NoRowid) \
    T(StaffTable, StaffData, StaffCompanion, "staff", ZANTO_STAFF_COLUMNS, "id", false, NoRowid)          \
    T(OrdersTable, Order, OrdersCompanion, "orders", ZANTO_ORDERS_COLUMNS, "client_uuid", false, WithRowid) \
    T(OrderItemsTable, OrderItem, OrderItemsCompanion, "order_items", ZANTO_ORDER_ITEMS_COLUMNS, "id", true, NoRowid) \
    T(OutboxTable, OutboxData, OutboxCompanion, "outbox", ZANTO_OUTBOX_COLUMNS, "operation_uuid", false, WithRowid) \
    T(PrintOutboxTable, PrintOutboxData, PrintOutboxCompanion, "print_outbox", ZANTO_PRINT_OUTBOX_COLUMNS, "id", true, NoRowid) \
    T(AppStateEntriesTable, AppStateEntry, AppStateEntriesCompanion, "app_state_entries", ZANTO_APP_STATE_ENTRIES_COLUMNS, "key", false, WithRowid) \
    T(PeersTable, Peer, PeersCompanion, "peers", ZANTO_PEERS_COLUMNS, "uuid", false, WithRowid)           \
    T(SyncStateEntriesTable, SyncStateEntry, SyncStateEntriesCompanion, "sync_state_entries", ZANTO_SYNC_STATE_ENTRIES_COLUMNS, "key", false, WithRowid) \
    T(BusinessDaysTable, BusinessDay, BusinessDaysCompanion, "business_days", ZANTO_BUSINESS_DAYS_COLUMNS, "id", false, NoRowid) \
    T(SessionsTable, Session, SessionsCompanion, "sessions", ZANTO_SESSIONS_COLUMNS, "id", false, NoRowid) \
    T(CustomersTable, Customer, CustomersCompanion, "customers", ZANTO_CUSTOMERS_COLUMNS, "id", false, NoRowid) \
    T(CustomerAddressesTable, CustomerAddressesData, CustomerAddressesCompanion, "customer_addresses", ZANTO_CUSTOMER_ADDRESSES_COLUMNS, "id", false, NoRowid) \
    T(PrintersTable, Printer, PrintersCompanion, "printers", ZANTO_PRINTERS_COLUMNS, "id", false, NoRowid)

// A column list is a macro taking C and calling C(field, sql_name, Type, NotNull|Nullable, default)
// once per column in declaration order. The functions the types declare are defined beside the
// table classes (tables.cpp), which know each column's name.

#define ZANTO_ROW_FIELD(field, sql, kind, nullable, def) FieldType<ColumnType::kind, nullable> field{};
// Keeps the null flag inside the Value wrapper, so whatever Value records about a field stays
// apart from whether the column is null. For C(unit, unit, Text, NotNull, defaultText(u"piece"))
// the row gets FieldType<ColumnType::Text, NotNull> unit{}; and the companion gets
// Value<FieldType<ColumnType::Text, NotNull>> unit; with "piece" appearing in neither.
#define ZANTO_COMPANION_FIELD(field, sql, kind, nullable, def) \
    Value<FieldType<ColumnType::kind, nullable>> field;
// One of these two macros is chosen by pasting the last word of a table entry onto ZANTO_ROWID_,
// so an entry must end in exactly WithRowid or NoRowid; another word names no macro and does not
// compile. The tables keyed by text use WithRowid and those keyed by an integer id use NoRowid,
// which adds no member.
#define ZANTO_ROWID_WithRowid Value<qint64> rowid;
#define ZANTO_ROWID_NoRowid

// COLUMNS arrives as the bare name of a list macro and expands only once it meets the parenthesis
// that follows it here. Field order is list order, so moving a column silently changes any
// initialisation by position. Equality compares every field, and qHash must agree with it: equal
// rows need equal hashes for Qt's hashed containers to work. Returning std::vector<ColumnValue>
// needs just the forward declaration above; a caller of toColumns needs the full type.
#define ZANTO_DECLARE_ROW(TableClass, RowClass, CompanionClass, COLUMNS, ROWID)                   \
    class TableClass;                                                                            \
    struct RowClass                                                                              \
    {                                                                                            \
        COLUMNS(ZANTO_ROW_FIELD)                                                                 \
        bool operator==(const RowClass &) const = default;                                       \
        [[nodiscard]] Json toJson() const;                                                       \
        [[nodiscard]] QString toString() const;                                                  \
    };                                                                                           \
    size_t qHash(const RowClass &row, size_t seed = 0);                                          \
    struct CompanionClass                                                                        \
    {                                                                                            \
        COLUMNS(ZANTO_COMPANION_FIELD)                                                           \
        ZANTO_ROWID_##ROWID                                                                      \
        [[nodiscard]] std::vector<ColumnValue> toColumns() const;                                \
        [[nodiscard]] QString toString() const;                                                  \
        bool operator==(const CompanionClass &) const = default;                                 \
    };

// Adapts the eight arguments of a table entry to the five that the types need, dropping the SQL
// name, the key and the auto-increment flag. A new argument in ZANTO_FOR_EACH_TABLE has to be
// added to this parameter list and to the other macros passed to it.
#define ZANTO_DECLARE_ROW_ONE(TableClass, RowClass, CompanionClass, sqlName, COLUMNS, key, autoKey, ROWID) \
    ZANTO_DECLARE_ROW(TableClass, RowClass, CompanionClass, COLUMNS, ROWID)
// The peers entry, for example, becomes a forward declaration of PeersTable, the struct Peer with
// its qHash, and PeersCompanion with an extra rowid. The forward declaration lets code name a
// table class without being able to use its columns.
ZANTO_FOR_EACH_TABLE(ZANTO_DECLARE_ROW_ONE)
#undef ZANTO_DECLARE_ROW_ONE
