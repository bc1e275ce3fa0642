#pragma once

#include <QByteArray>
#include <QString>

// Turns an ESC/POS byte stream into reviewable lines for golden files: each command on its own
// line ("[ESC a 1]", "[GS V 66 0]"), text that ends with a line feed as "|text|" (blanks visible),
// text cut short by a command as "|text|~", any other control byte as "[0x1f]".
class EscPosDecoder final
{
public:
    [[nodiscard]] static QString decode(const QByteArray &bytes);
    // Lower-case hex, 32 bytes per line.
    [[nodiscard]] static QString hexDump(const QByteArray &bytes);
};
