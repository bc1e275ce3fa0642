/*
 * Declares each plain setting as a constant that ties a row name to a value type, a reading rule
 * and a default. The type picks the overload that turns text into a value and back, and the rule
 * picks the branch within it. Fields left out take the defaults of SettingKey: the rule Text, a
 * fallback of false, empty or none, no allowed list and no entry in the terminal configuration.
 * Renaming a row leaves the value stored under the old name unread.
 */
#pragma once

#include "data/local/setting_key.h"

#include <optional>

// Every plain setting of the terminal, in one table: row name, type, default and reading rule.
// SettingsRepository reads and writes them all through one generic reader and writer; its named
// readers (printPaused(), setScaleMode()...) are one line each over this table.
namespace SettingKeys {

using namespace Qt::StringLiterals;

// Plain texts.
inline const SettingKey<std::optional<QString>> baseUrl{.name = u"api_base_url"_s};
// Trimming happens on writing only; reading gives the row as it stands.
inline const SettingKey<std::optional<QString>> networkProxy{.name = u"network_proxy"_s,
                                                             .trimOnWrite = true};
inline const SettingKey<std::optional<QString>> locale{.name = u"terminal_locale"_s};

// Maps.
inline const SettingKey<Json> terminalConfig{
    .name = u"terminal_config"_s, .rule = SettingRule::Map, .fallback = Json::object()};
// Text that is no JSON object reads as an empty map, so callers can look up entries without first
// testing for a missing value.
inline const SettingKey<Json> printerConfig{
    .name = u"printer_config"_s, .rule = SettingRule::Map, .fallback = Json::object()};
// The signed-in staff member (no secret: kept in the table).
inline const SettingKey<std::optional<Json>> staffSession{.name = u"staff_session"_s,
                                                          .rule = SettingRule::Map};

// Printing.
inline const SettingKey<QString> preparationPrintMode{
    .name = u"preparation_print_mode"_s, .rule = SettingRule::Choice, .fallback = u"local"_s,
    .allowed = {u"auto"_s, u"local"_s, u"direct"_s, u"agent"_s}};
// This list is shorter than the one for preparation: "local" or "auto" reads as "direct" here, and
// is also written as "direct" because no `refused` text is named.
inline const SettingKey<QString> receiptPrintMode{
    .name = u"receipt_print_mode"_s, .rule = SettingRule::Choice, .fallback = u"direct"_s,
    .allowed = {u"agent"_s, u"direct"_s}};
// True unless the row holds "0"; a missing row and odd text both read as the fallback.
inline const SettingKey<bool> receiptPrintingEnabled{
    .name = u"receipt_printing_enabled"_s, .rule = SettingRule::Flag, .fallback = true};
// With no fallback given, a missing row or odd text reads as false. The same holds for the two
// switches below.
inline const SettingKey<bool> printPreviewEnabled{.name = u"print_preview_enabled"_s,
                                                  .rule = SettingRule::Flag};
inline const SettingKey<bool> useServerLayout{.name = u"zanto_use_server_layout"_s,
                                              .rule = SettingRule::Flag};
inline const SettingKey<bool> printPaused{.name = u"print_queue_paused"_s, .rule = SettingRule::Flag};

// Ticket numbering: the stored mode, else the server's; a choice made on the terminal stays
// pending until the server has confirmed it. Anything but "local" is written as "server".
inline const SettingKey<QString> ticketNumberMode{
    .name = u"ticket_number_mode"_s, .rule = SettingRule::Choice, .fallback = u"server"_s,
    .allowed = {u"local"_s, u"server"_s}, .configEntry = "ticket_number_mode"};
// Optional, so that "nothing pending" differs from both modes: a missing row or text outside the
// list reads as none. `refused` has to be named, because the fallback is none and cannot stand in
// when an unknown mode is written.
inline const SettingKey<std::optional<QString>> pendingTicketNumberMode{
    .name = u"ticket_number_mode_pending"_s, .rule = SettingRule::Choice, .allowed = {u"local"_s, u"server"_s},
    .refused = u"server"_s};

// Catalogue display, journal, switches.
inline const SettingKey<bool> showProductImages{
    .name = u"zanto_show_product_images"_s, .rule = SettingRule::Flag, .fallback = true,
    .configEntry = "show_product_images"};
// Names no configuration entry, unlike the switch above, so a missing row reads as true without
// asking the server's settings.
inline const SettingKey<bool> showProductsWithoutImage{
    .name = u"zanto_show_products_without_image"_s, .rule = SettingRule::Flag, .fallback = true};
// When the row is missing the server's switch decides; the fallback covers stored text other than
// "1" and "0".
inline const SettingKey<bool> sessionReportShowItems{
    .name = u"zanto_session_report_show_items"_s, .rule = SettingRule::Flag, .fallback = true,
    .configEntry = "session_report_show_items"};
inline const SettingKey<bool> offlineMode{.name = u"zanto_offline_mode"_s, .rule = SettingRule::Flag};
// Reads as true until "0" is stored, so a new terminal starts with the block on.
inline const SettingKey<bool> updatesBlocked{.name = u"zanto_updates_blocked"_s,
                                             .rule = SettingRule::Flag, .fallback = true};

// Scale and scanner.
inline const SettingKey<bool> scaleEnabled{.name = u"zanto_scale_enabled"_s, .rule = SettingRule::Flag};
inline const SettingKey<QString> scaleMode{.name = u"zanto_scale_mode"_s, .rule = SettingRule::Choice,
                                           .fallback = u"usb"_s, .allowed = {u"usb"_s, u"bluetooth"_s, u"bridge"_s}};
// A missing or blank row reads as an empty text and not as none, so callers test for empty.
inline const SettingKey<QString> scalePort{.name = u"zanto_scale_port"_s, .rule = SettingRule::Trimmed};
inline const SettingKey<QString> scaleBridgeUrl{.name = u"zanto_scale_bridge_url"_s,
                                                .rule = SettingRule::Trimmed};
// Writing only spaces stores an empty text, which reads back as the fallback.
inline const SettingKey<QString> scaleBrand{.name = u"zanto_scale_brand"_s, .rule = SettingRule::Trimmed,
                                            .fallback = u"aclas_os2x"_s};
inline const SettingKey<bool> scannerEnabled{.name = u"zanto_scanner_enabled"_s,
                                             .rule = SettingRule::Flag};
inline const SettingKey<QString> scannerMode{.name = u"zanto_scanner_mode"_s,
                                             .rule = SettingRule::Choice, .fallback = u"usb"_s,
                                             .allowed = {u"usb"_s, u"bluetooth"_s, u"bridge"_s}};
inline const SettingKey<QString> scannerPort{.name = u"zanto_scanner_port"_s,
                                             .rule = SettingRule::Trimmed};
inline const SettingKey<QString> scannerBridgeUrl{.name = u"zanto_scanner_bridge_url"_s,
                                                  .rule = SettingRule::Trimmed};
// No list limits the brand: an unknown one is stored and read back as given, apart from the
// trimming.
inline const SettingKey<QString> scannerBrand{.name = u"zanto_scanner_brand"_s,
                                              .rule = SettingRule::Trimmed, .fallback = u"hid_generic"_s};

} // namespace SettingKeys
