#pragma once

#include <QColor>
#include <QStringList>
#include <QWidget>

// Plain text on at most a given number of lines: wrapped at word boundaries (anywhere in a word
// longer than a line) and, when it needs more, its last line cut with an ellipsis at the end its
// own text reads to. The whole text stays its accessible name and its "fullText" property, for
// assistive tools and the screenshot check. Painted, never read as markup.
class ClampedText final : public QWidget
{
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(ClampedText)

public:
    ClampedText(int maxLines, QWidget *parent = nullptr);

    void setText(const QString &text);
    [[nodiscard]] const QString &text() const { return _text; }
    void setMaxLines(int maxLines);
    [[nodiscard]] int maxLines() const { return _maxLines; }
    void setTextColor(const QColor &color);
    // The lines shown at the current width.
    [[nodiscard]] QStringList shownLines() const;

    // The first maxLines - 1 lines of text wrapped to width, then the rest on one last line cut with
    // an ellipsis when it is too long: what a text of at most maxLines lines shows.
    [[nodiscard]] static QStringList lines(const QString &text, const QFont &font, int width, int maxLines);
    // Whether text wrapped to width takes maxLines lines or fewer, so nothing of it is cut.
    [[nodiscard]] static bool fits(const QString &text, const QFont &font, int width, int maxLines);

    [[nodiscard]] bool hasHeightForWidth() const override { return true; }
    [[nodiscard]] int heightForWidth(int width) const override;
    [[nodiscard]] QSize sizeHint() const override;
    [[nodiscard]] QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent *event) override;
    void changeEvent(QEvent *event) override;

private:
    [[nodiscard]] const QStringList &_linesAt(int width) const;

    int _maxLines;
    QString _text;
    QColor _color;
    mutable int _cachedWidth = -1;
    mutable QStringList _cachedLines;
};
