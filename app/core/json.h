#pragma once

#include <QString>

#include <nlohmann/json.hpp>

#include <string>

// The one JSON type: it keeps key order and tells 2 from 2.0. Never use QJsonObject for anything
// stored, sent or compared.
using Json = nlohmann::ordered_json;

// The one place where QString and std::string meet, always in UTF-8.
inline std::string toStd(const QString &text) { return text.toStdString(); }
inline QString fromStd(const std::string &text) { return QString::fromStdString(text); }

// Money in JSON: a decimal number of units, written with ".0" for whole amounts (1200 -> 12.0).
inline Json centsToJson(qint64 cents) { return Json(static_cast<double>(cents) / 100.0); }
