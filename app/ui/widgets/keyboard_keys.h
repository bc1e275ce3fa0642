#pragma once

#include <QString>

class QFont;
class QPushButton;
class QWidget;

// The key buttons every on-screen keyboard shares: flat, never taking the focus from the field
// they type into, sized by the keyboard rather than the theme's touch minimum, and named for
// assistive tools by the text they show.
namespace KeyboardKeys {

// The key's object name: "key_" and its text for letters and digits ("key_a", "key_7"), else a
// fixed word ("key_space", "key_backspace") or the code points in hex.
[[nodiscard]] QString objectNameFor(const QString &id);

[[nodiscard]] QPushButton *create(const QString &label, const QString &id, int height,
                                  int pointSize, int weight, QWidget *parent);

void setHeight(QPushButton *key, int height);
void setLabelSize(QPushButton *key, int pointSize);

// Relabels a key and keeps its accessible name in step with what it shows. The labels of the
// editing keys below are their names: such a key shows the kit's glyph for it instead.
void setLabel(QPushButton *key, const QString &label);

// Marks a key highlighted (the shift key while it is on); its glyph follows the highlight colour.
void setActive(QPushButton *key, bool active);

// The style of a keyboard's own keys, set on the keyboard widget so it overrides the theme's
// touch minimum for these buttons only.
[[nodiscard]] QString styleSheet();

// The editing keys' labels, read by assistive tools; on screen each is drawn as a kit glyph.
inline constexpr char16_t backspace[] = u"⌫";
inline constexpr char16_t shift[] = u"⇧";
inline constexpr char16_t enter[] = u"⏎";
inline constexpr char16_t spaceSymbol[] = u"␣";

} // namespace KeyboardKeys
