#pragma once

#include <QColor>
#include <QIcon>
#include <QString>

class QLabel;
class QWidget;

// The few looks the sign-in screens share: message colours, glyph icons and the busy ring.
namespace SignInStyle {

[[nodiscard]] QColor errorColor();
[[nodiscard]] QColor mutedColor();
// An icon drawn from one symbol character, in the given colour.
[[nodiscard]] QIcon glyphIcon(const QString &glyph, const QColor &color, int size = 24);
// A small indeterminate progress ring (a QProgressBar would be a bar).
[[nodiscard]] QWidget *busyRing(QWidget *parent, int size = 24);
// A label of small, muted, selectable text.
void makeSmallMuted(QLabel *label);

// Glyphs for the icons the shared icon set does not hold.
inline constexpr char16_t cloud[] = u"\u2601";
inline constexpr char16_t pin[] = u"\u2237";
inline constexpr char16_t mail[] = u"\u2709";
inline constexpr char16_t link[] = u"\u26AF";
inline constexpr char16_t network[] = u"\u2316";
inline constexpr char16_t networkSettings[] = u"\u2699";
inline constexpr char16_t key[] = u"\u26BF";

} // namespace SignInStyle
