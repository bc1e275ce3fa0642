/*
 * Finds on-screen text drawn below a minimum pixel size and can hook that search into a screenshot
 * run. smallTexts walks a widget tree, takes from shownText what each visible widget displays and
 * measures its font. checkingTextSize wraps a settle step so that the search follows it and its
 * findings gather in the caller's list.
 */
#include "support/small_text.h"

#include "support/screenshots.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QWidget>

using namespace Qt::StringLiterals;

namespace {

QString shownText(const QWidget *widget)
{
    // A label that shows a picture answers empty, as does a widget of another class, and
    // smallTexts passes over both.
    if (const auto *label = qobject_cast<const QLabel *>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (const auto *button = qobject_cast<const QAbstractButton *>(widget))
        return button->text();
    if (const auto *field = qobject_cast<const QLineEdit *>(widget))
        return field->text().isEmpty() ? field->placeholderText() : field->text();
    if (const auto *box = qobject_cast<const QComboBox *>(widget))
        return box->currentText();
    return {};
}

} // namespace

QStringList smallTexts(QWidget *root, int minimumPx)
{
    QStringList found;
    QList<QWidget *> widgets = root->findChildren<QWidget *>();
    widgets.prepend(root);
    for (QWidget *widget : std::as_const(widgets)) {
        if (!widget->isVisible())
            continue;
        const QString text = shownText(widget).trimmed();
        if (text.isEmpty())
            continue;
        // Polishing lets the style set its font before it is measured. QFontInfo gives pixels even
        // for a font sized in points, where QFont::pixelSize() answers -1.
        widget->ensurePolished();
        const int px = QFontInfo(widget->font()).pixelSize();
        if (px < minimumPx) {
            const QString name = widget->objectName().isEmpty() ? QString::fromLatin1(widget->metaObject()->className())
                                                                : widget->objectName();
            found << u"%1 \"%2\" is %3 px"_s.arg(name, text.left(40)).arg(px);
        }
    }
    return found;
}

ScreenshotOptions checkingTextSize(ScreenshotOptions options, QStringList &found)
{
    // The capture copies the earlier step before the assignment replaces it. found is held by
    // reference, so the list must outlive the returned options.
    options.settle = [settle = options.settle, &found](QWidget *shown) {
        if (settle)
            settle(shown);
        const QString shot = screenshotLanguage() + u": "_s;
        for (const QString &small : smallTexts(shown->window()))
            found << shot + small;
    };
    return options;
}
