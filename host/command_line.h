#pragma once

#include <string>
#include <string_view>
#include <vector>

// UTF-8 form of a UTF-16 text of at most 32767 units. A missing text or one that is not valid
// UTF-16 (a lone surrogate) gives an empty text.
[[nodiscard]] std::string toUtf8(const char16_t *text);

// The bytes themselves when they are valid UTF-8, else an empty text.
[[nodiscard]] std::string validUtf8OrEmpty(std::string_view bytes);

// The program's arguments after its own path, in order, in UTF-8. An argument that cannot be
// converted keeps its place as an empty text. Windows reads the process command line again;
// elsewhere argv is used. Call it before QApplication strips the arguments it knows.
[[nodiscard]] std::vector<std::string> commandLineArgumentsUtf8(int argc, const char *const *argv);

// Lets a program started from a console write to it (Windows GUI programs have none of their own).
void attachParentConsole();
