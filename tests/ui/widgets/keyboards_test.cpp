/*
 * Checks the text editing rules and the three keyboards built on them: MiniKeyboard,
 * LetterKeyboard and NumericKeypad. A tap on a key edits the text through a controller, which
 * wraps a line edit, a plain text edit or a bare value, and the keyboard then reports through its
 * callback. The tests find keys by accessible name, click them, and compare the text, the caret
 * and the number of reports. Shift is state kept in the keyboard and changes the names of the
 * letter keys, so the order of taps matters. The last tests compare all three keyboards for names,
 * focus and drawn glyphs.
 */
#include "ui/widgets/letter_keyboard.h"
#include "ui/widgets/mini_keyboard.h"
#include "ui/widgets/numeric_keypad.h"
#include "ui/widgets/text_controller.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>

using namespace Qt::StringLiterals;

namespace {

// The key a user (or an assistive tool) finds by the text it shows.
QPushButton *keyNamed(QWidget *keyboard, const QString &name)
{
    QPushButton *found = nullptr;
    // Hidden buttons are searched as well, so a null result means that the keyboard has no such
    // key at all. A name used twice is reported as a failure, and the later button is returned.
    for (QPushButton *button : keyboard->findChildren<QPushButton *>()) {
        if (button->accessibleName() != name)
            continue;
        EXPECT_EQ(found, nullptr) << "two keys named " << name.toStdString();
        found = button;
    }
    return found;
}

void tap(QWidget *keyboard, const QString &name)
{
    QPushButton *button = keyNamed(keyboard, name);
    ASSERT_NE(button, nullptr) << "no key " << name.toStdString();
    // A key that exists but is not on show could not be tapped by a user, so it fails here before
    // any click is sent.
    ASSERT_TRUE(button->isVisible()) << name.toStdString();
    QTest::mouseClick(button, Qt::LeftButton);
}

void tapAll(QWidget *keyboard, const QStringList &names)
{
    // Each name is looked up just before its tap, because the tap before may have renamed the
    // keys: after shift, "a" is found as "A".
    for (const QString &name : names)
        tap(keyboard, name);
}

const QString kBackspace = u"⌫"_s;
const QString kShift = u"⇧"_s;
const QString kEnter = u"⏎"_s;
// The mini keyboard's space bar shows a blank; this is its name.
const QString kSpace = u"Espace"_s;

// A window with a text field and a keyboard under it, as the dialogs show them.
struct Rig
{
    // Declared first, so it exists when the field and the layout take it as parent and is
    // destroyed last. On destruction the controller goes before the window deletes the field and
    // the keyboard, so a keyboard must not use its controller while being destroyed.
    QWidget window;
    QLineEdit *field = new QLineEdit(&window);
    LineEditTextController controller{field};
    QVBoxLayout *layout = new QVBoxLayout(&window);

    template<typename K>
    K *show(K *keyboard)
    {
        // Adding to the layout makes the window the parent and owner of the keyboard. The same
        // pointer is returned with its own type, so a test can create and show a keyboard in one
        // expression.
        layout->addWidget(field);
        layout->addWidget(keyboard);
        window.resize(700, 400);
        window.show();
        // EXPECT and not ASSERT: the fatal form works only in functions that return void.
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        return keyboard;
    }
};

} // namespace

TEST(TextEditing, InsertAndBackspaceFollowTheSelection)
{
    using TextEditing::backspaced;
    using TextEditing::inserted;
    // Bounds of -1 mean that there is no caret, and the text goes to the end.
    EXPECT_EQ(inserted({u"abc"_s, -1, -1}, u"d"_s), (TextEditingValue{u"abcd"_s, 4, 4}));
    EXPECT_EQ(inserted({u"abc"_s, 1, 1}, u"xy"_s), (TextEditingValue{u"axybc"_s, 3, 3}));
    // The bounds may come in reverse order: 4 to 1 covers "bcd", which "-" replaces, and the caret
    // lands at 2.
    EXPECT_EQ(inserted({u"abcdef"_s, 4, 1}, u"-"_s), (TextEditingValue{u"a-ef"_s, 2, 2}));
    // A bound past the end is cut to the length: 2 to 99 becomes 2 to 3, so only "c" is replaced.
    EXPECT_EQ(inserted({u"abc"_s, 2, 99}, u"z"_s), (TextEditingValue{u"abz"_s, 3, 3}));

    // With nothing to delete, in an empty text or with the caret at 0, the result is empty and not
    // an unchanged value, so a caller can tell that no edit took place.
    EXPECT_FALSE(backspaced({QString(), -1, -1}));
    EXPECT_FALSE(backspaced({u"abc"_s, 0, 0}));
    EXPECT_EQ(backspaced({u"abc"_s, -1, -1}), (TextEditingValue{u"ab"_s, 2, 2}));
    EXPECT_EQ(backspaced({u"abc"_s, 1, 1}), (TextEditingValue{u"bc"_s, 0, 0}));
    // A selection is removed as a whole, "bcd" here, and nothing before it goes; the caret stays
    // at its start.
    EXPECT_EQ(backspaced({u"abcdef"_s, 1, 4}), (TextEditingValue{u"aef"_s, 1, 1}));

    // A character outside the basic plane is two code units and goes as one.
    const QString smile = u"a😀"_s;
    // One unit for the "a" and two for the emoji, so position 2 lies between the halves of the
    // pair.
    ASSERT_EQ(smile.size(), 3);
    EXPECT_EQ(backspaced({smile, -1, -1}), (TextEditingValue{u"a"_s, 1, 1}));
    // A caret or a selection bound between the two halves is moved past the pair.
    EXPECT_EQ(inserted({smile, 2, 2}, u"b"_s), (TextEditingValue{smile + u"b"_s, 4, 4}));
    EXPECT_EQ(backspaced({smile, 2, 2}), (TextEditingValue{u"a"_s, 1, 1}));
    // A letter with its combining accent is one character on screen and goes as one.
    EXPECT_EQ(backspaced({u"ce\u0301"_s, -1, -1}), (TextEditingValue{u"c"_s, 1, 1}));
    // The last letter in storage order goes, which is the leftmost one on screen; four letters
    // become three.
    EXPECT_EQ(backspaced({u"سلام"_s, -1, -1}), (TextEditingValue{u"سلا"_s, 3, 3}));
}

TEST(MiniKeyboard, LettersWithOneShotShift)
{
    Rig rig;
    QStringList changes;
    auto *keyboard = rig.show(new MiniKeyboard(&rig.controller, MiniKeyboardMode::text,
                                               [&](const QString &text) { changes.append(text); }));
    // The taps prove the one-shot by themselves: "A" can be found only while shift is on, and the
    // lower-case "z" only once the "A" has used it up.
    tapAll(keyboard, {kShift, u"A"_s, u"z"_s});
    EXPECT_EQ(rig.field->text(), u"Az"_s);
    // The callback receives the whole text after the edit, not the key, and shift alone is not
    // reported.
    EXPECT_EQ(changes, (QStringList{u"A"_s, u"Az"_s}));
    EXPECT_FALSE(keyboard->isShift());

    // Punctuation is never upper-cased and leaves shift on.
    tapAll(keyboard, {kShift, u"."_s, u"'"_s});
    EXPECT_TRUE(keyboard->isShift());
    EXPECT_NE(keyNamed(keyboard, u"E"_s), nullptr);
    // Shift survives a trip to the symbols and back.
    tapAll(keyboard, {u"123"_s, u"€"_s, u"@"_s, u"ABC"_s});
    EXPECT_TRUE(keyboard->isShift());
    tapAll(keyboard, {u"E"_s, kSpace, u"e"_s});
    // The text is nine code units long: A, z, the full stop, the apostrophe, the euro sign, @, E,
    // the blank and e. The caret stands after the last.
    EXPECT_EQ(rig.field->text(), u"Az.'€@E e"_s);
    EXPECT_EQ(rig.field->cursorPosition(), 9);
}

TEST(MiniKeyboard, BackspaceAndSelection)
{
    Rig rig;
    int changes = 0;
    auto *keyboard = rig.show(new MiniKeyboard(&rig.controller, MiniKeyboardMode::text,
                                               [&](const QString &) { ++changes; }));
    tap(keyboard, kBackspace); // empty field: nothing, and nobody is told
    EXPECT_EQ(changes, 0);

    // Setting the text from code puts the caret at the end, so it is moved to 0 to leave backspace
    // nothing to delete.
    rig.field->setText(u"bonjour"_s);
    rig.field->setCursorPosition(0);
    tap(keyboard, kBackspace);
    EXPECT_EQ(rig.field->text(), u"bonjour"_s);
    EXPECT_EQ(changes, 0);

    rig.field->setSelection(0, 3); // "bon" replaced by what is typed
    tap(keyboard, u"s"_s);
    EXPECT_EQ(rig.field->text(), u"sjour"_s);
    EXPECT_EQ(rig.field->cursorPosition(), 1);
    rig.field->setCursorPosition(5);
    tap(keyboard, kBackspace);
    EXPECT_EQ(rig.field->text(), u"sjou"_s);
    rig.field->setText(u"café 🍵"_s);
    tap(keyboard, kBackspace);
    EXPECT_EQ(rig.field->text(), u"café "_s);
    // The "s", the deleted "r" and the deleted emoji make three. The two backspaces without effect
    // and the texts set by the test do not count.
    EXPECT_EQ(changes, 3);
}

TEST(MiniKeyboard, EnterAndModes)
{
    QWidget window;
    auto *comment = new QPlainTextEdit(&window);
    PlainTextEditTextController controller(comment);
    auto *keyboard = new MiniKeyboard(&controller, MiniKeyboardMode::text, {}, {}, &window);
    auto *layout = new QVBoxLayout(&window);
    layout->addWidget(comment);
    layout->addWidget(keyboard);
    window.resize(700, 400);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    // Without a submit action enter writes a line break.
    tapAll(keyboard, {u"o"_s, u"k"_s, kEnter, u"v"_s});
    EXPECT_EQ(comment->toPlainText(), u"ok\nv"_s);

    int submits = 0;
    // Once an action is set, enter calls it and no longer touches the text, so the comment keeps
    // its single line break.
    keyboard->setOnSubmit([&] { ++submits; });
    tap(keyboard, kEnter);
    EXPECT_EQ(submits, 1);
    EXPECT_EQ(comment->toPlainText(), u"ok\nv"_s);

    // Turns on both shift and the symbols, so that the change of mode has something to reset.
    tapAll(keyboard, {kShift, u"123"_s});
    keyboard->setMode(MiniKeyboardMode::numeric); // from the name to the phone field
    // Pending layout work has to run before the heights are read.
    QCoreApplication::processEvents();
    EXPECT_FALSE(keyboard->isShift());
    EXPECT_FALSE(keyboard->isSymbols());
    EXPECT_EQ(keyNamed(keyboard, kEnter), nullptr);
    // Digits of the numeric pad are 50 high, against 38 for the keys of the text layout checked
    // below.
    EXPECT_EQ(keyNamed(keyboard, u"7"_s)->height(), 50);
    keyboard->setMode(MiniKeyboardMode::text);
    QCoreApplication::processEvents();
    EXPECT_NE(keyNamed(keyboard, u"a"_s), nullptr);
    EXPECT_EQ(keyNamed(keyboard, u"a"_s)->height(), 38);
    EXPECT_EQ(keyNamed(keyboard, u"a"_s)->font().pointSize(), 15);
    EXPECT_EQ(keyNamed(keyboard, u"123"_s)->font().pointSize(), 17);
    // The space bar takes four shares of its row.
    EXPECT_NEAR(double(keyNamed(keyboard, kSpace)->width()) / keyNamed(keyboard, u"123"_s)->width(), 4.0, 0.3);
}

// Shift and the symbols last while the keyboard is shown: hidden, alone or with what holds it,
// it shows again on its lower-case letters.
TEST(MiniKeyboard, ShownAgainItOpensOnItsLetters)
{
    for (const bool withHolder : {false, true}) {
        SCOPED_TRACE(withHolder ? "hidden with its holder" : "hidden alone");
        Rig rig;
        auto *holder = new QWidget;
        auto *keyboard = new MiniKeyboard(&rig.controller, MiniKeyboardMode::text, {}, {}, holder);
        (new QVBoxLayout(holder))->addWidget(keyboard);
        rig.show(holder);
        tapAll(keyboard, {kShift, u"123"_s});
        ASSERT_TRUE(keyboard->isShift() && keyboard->isSymbols());
        // Hiding the holder hides the keyboard only through its parent, yet it must reset the
        // keyboard just as hiding it directly does.
        QWidget *hidden = withHolder ? holder : static_cast<QWidget *>(keyboard);
        hidden->hide();
        hidden->show();
        QCoreApplication::processEvents();
        EXPECT_FALSE(keyboard->isShift());
        EXPECT_FALSE(keyboard->isSymbols());
        // The lower-case names double as a check: with shift or the symbols still on, "a" and "z"
        // could not be tapped.
        tapAll(keyboard, {u"a"_s, kSpace, u"z"_s});
        EXPECT_EQ(rig.field->text(), u"a z"_s);
    }
}

// The space bar is labelled with a blank, as wide as four keys and drawn as a key; assistive tools
// read it by name, and it types one blank in both text layouts.
TEST(MiniKeyboard, TheSpaceBarIsABlankKey)
{
    Rig rig;
    auto *keyboard = rig.show(new MiniKeyboard(&rig.controller, MiniKeyboardMode::text));
    for (const bool symbols : {false, true}) {
        SCOPED_TRACE(symbols ? "symbols" : "letters");
        if (symbols)
            tap(keyboard, u"123"_s);
        QPushButton *space = keyNamed(keyboard, kSpace);
        ASSERT_NE(space, nullptr);
        QString label = space->text();
        // U+200E is the left-to-right mark, which has no width; it may accompany the blank but is
        // not part of what the label shows.
        label.remove(QChar(0x200E));
        EXPECT_EQ(label, u" "_s);
        EXPECT_TRUE(space->icon().isNull());
        QPushButton *single = keyNamed(keyboard, symbols ? u"ABC"_s : u"123"_s);
        EXPECT_NEAR(double(space->width()) / single->width(), 4.0, 0.3);
        // Its face stands out from the keyboard behind it, as the other keys do.
        const QImage drawn = keyboard->grab().toImage();
        const QPoint middle = space->mapTo(keyboard, space->rect().center());
        // Two pixels above the top edge of the space bar, in the gap between the rows, where the
        // keyboard's background shows.
        const QPoint between = space->mapTo(keyboard, QPoint(space->width() / 2, -2));
        EXPECT_NE(drawn.pixel(middle), drawn.pixel(between));
        // The other key is sampled 4 pixels from its left edge, clear of the label in its middle,
        // so the comparison is between plain key faces.
        EXPECT_EQ(drawn.pixel(middle), drawn.pixel(single->mapTo(keyboard, QPoint(4, single->height() / 2))));
    }
    rig.field->clear();
    // The loop ended on the symbols, where the digits are, so this types the blank in that layout.
    tapAll(keyboard, {u"1"_s, kSpace, u"2"_s});
    EXPECT_EQ(rig.field->text(), u"1 2"_s);
}

TEST(MiniKeyboard, NumericPadAndTextWithoutSelection)
{
    // There is no caret in this value, so each digit is added at the end: 06 becomes 061.
    ValueTextController controller({u"06"_s, -1, -1});
    QStringList changes;
    MiniKeyboard keyboard(&controller, MiniKeyboardMode::numeric,
                          [&](const QString &text) { changes.append(text); });
    keyboard.resize(300, 240);
    keyboard.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&keyboard));
    tapAll(&keyboard, {u"1"_s, u"2"_s, kBackspace, u"C"_s, u"0"_s});
    // Five taps give five reports: backspace takes the 2 away again, C reports an empty text, and
    // 0 starts afresh.
    EXPECT_EQ(changes, (QStringList{u"061"_s, u"0612"_s, u"061"_s, QString(), u"0"_s}));
    EXPECT_EQ(keyNamed(&keyboard, u"0"_s)->font().pointSize(), 20);
}

TEST(LetterKeyboard, StartsWithCapitalsAndShiftIsOneShot)
{
    Rig rig;
    int changes = 0;
    auto *keyboard = rig.show(new LetterKeyboard(&rig.controller, [&] { ++changes; }));
    EXPECT_NE(keyNamed(keyboard, u"Q"_s), nullptr);
    EXPECT_EQ(keyNamed(keyboard, u"q"_s), nullptr);
    EXPECT_EQ(keyNamed(keyboard, u"Q"_s)->height(), 48);

    // The keyboard opens with shift on; "A" uses it up, which is why the next key is found as "m".
    tapAll(keyboard, {u"A"_s, u"m"_s});
    EXPECT_EQ(rig.field->text(), u"Am"_s);
    EXPECT_FALSE(keyboard->isShift());

    tapAll(keyboard, {kShift, u"1"_s, u"@"_s, u"."_s});
    EXPECT_TRUE(keyboard->isShift()); // a digit or a symbol does not use up the shift
    tapAll(keyboard, {u"Z"_s, u"␣"_s, u"-"_s, u"_"_s, u"+"_s});
    EXPECT_EQ(rig.field->text(), u"Am1@.Z -_+"_s);
    // One report for each of the ten characters typed; the tap on shift is not counted.
    EXPECT_EQ(changes, 10);

    // Another field keeps the shift state.
    QLineEdit other;
    LineEditTextController otherController(&other);
    keyboard->setController(&otherController);
    // Shift was off after the "Z". Had the new controller turned the capitals back on, this tap
    // would turn them off and "P" would not be found.
    tap(keyboard, kShift);
    tap(keyboard, u"P"_s);
    EXPECT_EQ(other.text(), u"P"_s);
    EXPECT_FALSE(keyboard->isShift());

    // Put away (itself, or the panel around it) and shown anew: capitals again.
    for (QWidget *hidden : {static_cast<QWidget *>(keyboard), &rig.window}) {
        // The first pass leaves the keyboard on its capitals, so shift is turned off again before
        // the second; otherwise showing it anew would prove nothing.
        if (keyboard->isShift())
            tap(keyboard, kShift);
        ASSERT_FALSE(keyboard->isShift());
        hidden->hide();
        hidden->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&rig.window));
        EXPECT_TRUE(keyboard->isShift());
        EXPECT_NE(keyNamed(keyboard, u"Q"_s), nullptr);
    }
}

TEST(LetterKeyboard, BackspaceReportsEvenWhenNothingChanges)
{
    Rig rig;
    int changes = 0;
    auto *keyboard = rig.show(new LetterKeyboard(&rig.controller, [&] { ++changes; }));
    tap(keyboard, kBackspace);
    // The owner is told even though the field is empty, where MiniKeyboard stays silent.
    EXPECT_EQ(changes, 1);
    rig.field->setText(u"mail@x"_s);
    rig.field->setCursorPosition(0);
    tap(keyboard, kBackspace);
    EXPECT_EQ(rig.field->text(), u"mail@x"_s);
    EXPECT_EQ(changes, 2);
    // Selects "@x", the two characters from position 4, which "_" then replaces.
    rig.field->setSelection(4, 2);
    tap(keyboard, u"_"_s);
    EXPECT_EQ(rig.field->text(), u"mail_"_s);
}

TEST(NumericKeypad, DecimalPointOrClear)
{
    Rig rig;
    int changes = 0;
    auto *keypad = rig.show(new NumericKeypad(&rig.controller, true, 52, [&] { ++changes; }));
    EXPECT_EQ(keyNamed(keypad, u"C"_s), nullptr);
    tapAll(keypad, {u"1"_s, u"."_s, u"."_s, u"5"_s, kBackspace});
    // Backspace removes the 5 from "1..5", and both points stay.
    EXPECT_EQ(rig.field->text(), u"1.."_s); // the keypad refuses nothing; the owner validates
    EXPECT_EQ(changes, 5);
    EXPECT_EQ(keyNamed(keypad, u"1"_s)->height(), 52);
    EXPECT_EQ(keyNamed(keypad, u"1"_s)->font().pointSize(), 22);
    keypad->setKeyHeight(44);
    EXPECT_EQ(keyNamed(keypad, u"1"_s)->height(), 44);
    // The font follows the key height: 22 points at 52, and 18 at both 44 and 38.
    EXPECT_EQ(keyNamed(keypad, u"1"_s)->font().pointSize(), 18);

    Rig pin;
    int pinChanges = 0;
    auto *pad = pin.show(new NumericKeypad(&pin.controller, false, 38, [&] { ++pinChanges; }));
    EXPECT_EQ(keyNamed(pad, u"."_s), nullptr);
    EXPECT_EQ(keyNamed(pad, u"1"_s)->font().pointSize(), 18);
    tapAll(pad, {u"4"_s, u"2"_s, u"C"_s});
    EXPECT_EQ(pin.field->text(), QString());
    EXPECT_EQ(pinChanges, 3);
}

TEST(Keyboards, EveryKeyHasAnAccessibleName)
{
    // One controller serves all three keyboards and is declared first, so it outlives them.
    ValueTextController controller;
    MiniKeyboard mini(&controller, MiniKeyboardMode::text);
    LetterKeyboard letters(&controller, [] {});
    NumericKeypad keypad(&controller, true, 52, [] {});
    for (QWidget *keyboard : {static_cast<QWidget *>(&mini), static_cast<QWidget *>(&letters),
                              static_cast<QWidget *>(&keypad)}) {
        const auto keys = keyboard->findChildren<QPushButton *>();
        EXPECT_FALSE(keys.isEmpty());
        for (QPushButton *button : keys) {
            // The name is trimmed, so a key labelled with a blank needs a real word for its name.
            EXPECT_FALSE(button->accessibleName().trimmed().isEmpty()) << button->objectName().toStdString();
            // A key that took the focus on a click would take it from the field being typed into.
            EXPECT_EQ(button->focusPolicy(), Qt::NoFocus);
        }
    }
    // Counted row by row, 44 keys in all; adding or removing a key means changing the sum here.
    EXPECT_EQ(letters.findChildren<QPushButton *>().size(), 10 + 10 + 9 + 9 + 6);
    EXPECT_EQ(keypad.findChildren<QPushButton *>().size(), 12);
    EXPECT_EQ(mini.findChildren<QPushButton *>().size(), 10 + 10 + 10 + 3);
}

TEST(Keyboards, EditingKeysShowGlyphsNotSymbols)
{
    ValueTextController controller;
    MiniKeyboard mini(&controller, MiniKeyboardMode::text);
    LetterKeyboard letters(&controller, [] {});
    NumericKeypad keypad(&controller, true, 52, [] {});
    struct Case
    {
        QWidget *keyboard;
        QStringList names;
    };
    const QList<Case> cases{{&mini, {kBackspace, kShift, kEnter}},
                            {&letters, {kBackspace, kShift, u"␣"_s}},
                            {&keypad, {kBackspace}}};
    for (const Case &c : cases) {
        for (const QString &name : c.names) {
            QPushButton *button = keyNamed(c.keyboard, name);
            ASSERT_NE(button, nullptr) << name.toStdString();
            // The symbol lives only in the accessible name: the button has no text and shows an
            // icon in its place.
            EXPECT_TRUE(button->text().isEmpty()) << name.toStdString();
            EXPECT_FALSE(button->icon().isNull()) << name.toStdString();
        }
        // No key draws one of those symbols as text.
        for (QPushButton *button : c.keyboard->findChildren<QPushButton *>())
            for (const QString &symbol : {kBackspace, kShift, kEnter, u"␣"_s})
                EXPECT_FALSE(button->text().contains(symbol)) << button->objectName().toStdString();
    }

    // A key layout is physical: an Arabic screen draws the same arrows.
    const auto glyph = [](const QString &name) {
        // A new keyboard is built on each call, so its icons are drawn under the layout direction
        // in force at that moment.
        ValueTextController field;
        MiniKeyboard keyboard(&field, MiniKeyboardMode::text);
        return keyNamed(&keyboard, name)->icon().pixmap(24, 24).toImage();
    };
    for (const QString &name : {kBackspace, kEnter}) {
        const QImage leftToRight = glyph(name);
        QGuiApplication::setLayoutDirection(Qt::RightToLeft);
        const QImage rightToLeft = glyph(name);
        // The direction belongs to the whole application, so it is put back before the comparison,
        // whatever that gives, and does not reach later tests.
        QGuiApplication::setLayoutDirection(Qt::LeftToRight);
        EXPECT_EQ(leftToRight, rightToLeft) << name.toStdString();
    }

    // The shift key keeps its glyph when it lights up and goes dark again.
    QPushButton *shift = keyNamed(&letters, kShift);
    ASSERT_NE(shift, nullptr);
    // A letter keyboard starts with its capitals on, so the first click turns shift off.
    EXPECT_TRUE(shift->property("active").toBool());
    // Clicked directly and not through tap(), which insists on a visible key; this keyboard is
    // never shown.
    shift->click();
    EXPECT_FALSE(shift->property("active").toBool());
    EXPECT_FALSE(shift->icon().isNull());
    EXPECT_TRUE(shift->text().isEmpty());
}
