#include "printing/arabic_line_text.h"

using namespace Qt::StringLiterals;

// Line breaks inside a payload text break the row as the text engine would; QTextLayout only knows
// the Unicode line separator.
QString layoutText(QString text)
{
    text.replace(u"\r\n"_s, QString(QChar::LineSeparator));
    text.replace(u'\n', QChar::LineSeparator);
    text.replace(u'\r', QChar::LineSeparator);
    return text;
}

// Phone numbers, references, dates and amounts are left-to-right data inside a right-to-left line:
// without an isolate the bidi algorithm orders their blank-separated groups right to left, and
// "0535 00 00 00" would print as "00 00 00 0535". Each run that starts and ends with a digit or a
// Latin letter (blanks and the punctuation of such data allowed inside) is wrapped in LRI ... PDI.
//
// Neutral characters at a line's ends go with the text beside them, not with the paragraph: left
// alone, "+ Sauce piquante" prints as "Sauce piquante +" and "Merci de votre visite!" as
// "!Merci de votre visite". So a run whose Latin text is the first (or the last) strong text of its
// line takes the neutrals before (or after) it into its isolate, unless that would separate a
// bracket from its partner: "مدفوعة (cash)" keeps its brackets around "cash".
namespace {
namespace bidi {

bool isData(QChar c)
{
    return (c >= u'0' && c <= u'9') || (c.isLetter() && c.script() == QChar::Script_Latin);
}

bool isJoiner(QChar c)
{
    return c == u' ' || QStringView(u"-/:.,+()°#'&_%").contains(c);
}

bool isStrong(QChar c)
{
    const QChar::Direction direction = c.direction();
    return direction == QChar::DirL || direction == QChar::DirR || direction == QChar::DirAL;
}

bool isLineBreak(QChar c)
{
    return c == u'\n' || c == u'\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator;
}

bool hasLatinLetter(QStringView text)
{
    return std::any_of(text.begin(), text.end(), [](QChar c) { return c.isLetter() && c.script() == QChar::Script_Latin; });
}

// Brackets of the text that find no partner inside it.
int unpairedBrackets(QStringView text)
{
    QString open;
    int unpaired = 0;
    for (const QChar c : text) {
        if (c.category() == QChar::Punctuation_Open) {
            open += c;
        } else if (c.category() == QChar::Punctuation_Close) {
            if (!open.isEmpty() && open.back().mirroredChar() == c)
                open.chop(1);
            else
                ++unpaired;
        }
    }
    return unpaired + int(open.size());
}

} // namespace bidi
} // namespace

QString isolateLeftToRightRuns(const QString &text)
{
    using namespace bidi;
    struct Run
    {
        qsizetype start, end; // [start, end)
    };
    std::vector<Run> runs;
    for (qsizetype i = 0; i < text.size();) {
        if (!isData(text.at(i))) {
            ++i;
            continue;
        }
        qsizetype end = i + 1; // one past the last data character of the run
        for (qsizetype j = i; j < text.size() && (isData(text.at(j)) || isJoiner(text.at(j))); ++j)
            if (isData(text.at(j)))
                end = j + 1;
        runs.push_back({i, end});
        i = end;
    }
    for (size_t r = 0; r < runs.size(); ++r) {
        Run &run = runs[r];
        const QStringView inside = QStringView(text).sliced(run.start, run.end - run.start);
        if (!hasLatinLetter(inside))
            continue; // digits alone take the line's direction, with the neutrals around them
        // Only neutrals may lie between the run and its line's end: no strong letter, no other run.
        const qsizetype previousEnd = r > 0 ? runs[r - 1].end : 0;
        qsizetype lineStart = run.start;
        while (lineStart > previousEnd && !isLineBreak(text.at(lineStart - 1)) && !isStrong(text.at(lineStart - 1)))
            --lineStart;
        const bool firstOfLine = lineStart == 0 || isLineBreak(text.at(lineStart - 1));
        const qsizetype nextStart = r + 1 < runs.size() ? runs[r + 1].start : text.size();
        qsizetype lineEnd = run.end;
        while (lineEnd < nextStart && !isLineBreak(text.at(lineEnd)) && !isStrong(text.at(lineEnd)))
            ++lineEnd;
        const bool lastOfLine = lineEnd == text.size() || isLineBreak(text.at(lineEnd));
        // From the widest, the first choice that leaves the fewest brackets without their partner.
        const Run choices[] = {{firstOfLine ? lineStart : run.start, lastOfLine ? lineEnd : run.end},
                               {run.start, lastOfLine ? lineEnd : run.end},
                               {firstOfLine ? lineStart : run.start, run.end},
                               run};
        Run best = run;
        int fewest = std::numeric_limits<int>::max();
        for (const Run &choice : choices) {
            const int unpaired = unpairedBrackets(QStringView(text).sliced(choice.start, choice.end - choice.start));
            if (unpaired < fewest) {
                best = choice;
                fewest = unpaired;
            }
        }
        run = best;
    }
    QString out;
    out.reserve(text.size() + 2 * qsizetype(runs.size()));
    qsizetype done = 0;
    for (const Run &run : runs) {
        out += QStringView(text).sliced(done, run.start - done);
        out += QChar(0x2066);
        out += QStringView(text).sliced(run.start, run.end - run.start);
        out += QChar(0x2069);
        done = run.end;
    }
    out += QStringView(text).sliced(done);
    return out;
}

// What one ticket row can hold. A name, address or header from the back office, or a typed note,
// may be any length: uncapped, one text would print metres of paper and hold up every job behind
// it. The cut ends with an ellipsis.
namespace {
constexpr qsizetype kMaxRowCharacters = 1000;
// Qt measures a whole word before it breaks a line inside it, so every line of a text without a
// break opportunity costs the rest of the text: the work grows with the square of its length. A
// break opportunity (zero width space) every so many characters keeps each line's work bounded;
// no word of a real ticket is that long.
constexpr qsizetype kMaxUnbrokenRun = 40;
constexpr QChar kBreakOpportunity(0x200B);
} // namespace

QString boundedRowText(const QString &text)
{
    if (text.size() <= kMaxRowCharacters)
        return text;
    qsizetype cut = kMaxRowCharacters - 1;
    if (text.at(cut - 1).isHighSurrogate())
        --cut;
    return text.left(cut) + QChar(0x2026);
}

QString withBreakOpportunities(const QString &text)
{
    QString out;
    out.reserve(text.size() + text.size() / kMaxUnbrokenRun + 1);
    qsizetype run = 0;
    for (const QChar c : text) {
        if (c == u' ' || c == u'\t' || c == u'\n' || c == u'\r' || c == QChar::LineSeparator
            || c == kBreakOpportunity) {
            run = 0;
        } else {
            // Never between the halves of a surrogate pair, nor before a mark of the letter before.
            if (run >= kMaxUnbrokenRun && !c.isLowSurrogate() && !c.isMark()) {
                out += kBreakOpportunity;
                run = 0;
            }
            ++run;
        }
        out += c;
    }
    return out;
}
