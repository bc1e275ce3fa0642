#pragma once

#include <QString>

class QAbstractButton;
class QPushButton;
class QWidget;

// Touch buttons of the three kinds the theme styles. Texts are shown literally: '&' is not a
// mnemonic marker here, so "Fish & Chips" keeps its ampersand.
class Buttons final
{
public:
    // Row: a full-width list row (leading text, a divider under it, tinted when checked).
    enum class Variant { Filled, Outlined, Text, Row };

    [[nodiscard]] static QPushButton *create(const QString &text, Variant variant,
                                             QWidget *parent = nullptr,
                                             const QString &objectName = {});
    [[nodiscard]] static QPushButton *filled(const QString &text, QWidget *parent = nullptr,
                                             const QString &objectName = {});
    [[nodiscard]] static QPushButton *outlined(const QString &text, QWidget *parent = nullptr,
                                               const QString &objectName = {});
    [[nodiscard]] static QPushButton *text(const QString &text, QWidget *parent = nullptr,
                                           const QString &objectName = {});

    static void setVariant(QPushButton *button, Variant variant);
    // Also sets the accessible name to the visible text.
    static void setPlainText(QAbstractButton *button, const QString &text);
    // The text a button shows for a literal text (ampersands doubled).
    [[nodiscard]] static QString escaped(const QString &text);
};
