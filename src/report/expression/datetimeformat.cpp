/*
 * Writes a date and time by a format string of letter codes, quoted text and separators.
 * formatDateTime() replaces an unset value or an empty format, then a DateTimeWriter walks the
 * format from left to right, appending to m_out. Codes that stand for a regional format start a
 * further writer on that format, one level deeper. The meaning of a code can depend on the rest of
 * the string: an am/pm mark changes the hours, and an hour before "m" turns months into minutes.
 */
#include "report/expression/displayformat.h"

#include <QLocale>

using namespace Qt::StringLiterals;

namespace zedirezov::report {

namespace {

// Day and month names follow the workstation's language.
const QLocale &namesLocale()
{
    static const QLocale locale(QLocale::Chinese, QLocale::China);
    return locale;
}

bool mentionsAmPm(QStringView format)
{
    return format.contains(u"am/pm", Qt::CaseInsensitive) || format.contains(u"a/p", Qt::CaseInsensitive)
        || format.contains(u"ampm", Qt::CaseInsensitive);
}

// Fills up with zeros but never shortens: 5 in width 2 gives "05", 12 in width 1 stays "12".
QString padded(int value, int width)
{
    return QString::number(value).rightJustified(width, u'0');
}

class DateTimeWriter
{
public:
    DateTimeWriter(const QDateTime &value, const RegionalFormats &regional, int depth)
        : m_date(value.date()), m_time(value.time()), m_regional(regional), m_depth(depth)
    {}

    QString write(QStringView format);

private:
    qsizetype count(QStringView format, qsizetype at, QChar letter) const;
    bool writeAmPm(QStringView format, qsizetype *i);
    qsizetype writeCode(QChar letter, qsizetype n, bool minute);
    QString nested(QStringView format) const;
    int hour12() const;

    QDate m_date;
    QTime m_time;
    // Held by reference, so the formats must outlive the writer.
    const RegionalFormats &m_regional;
    int m_depth;
    bool m_twelveHour = false;
    // Not cleared by write(), so a writer serves for one format only.
    QString m_out;
};

// Length of the run of one letter from `at`, in either case. `letter` must be lower case, or
// nothing matches.
qsizetype DateTimeWriter::count(QStringView format, qsizetype at, QChar letter) const
{
    qsizetype n = 0;
    while (at + n < format.size() && format.at(at + n).toLower() == letter)
        ++n;
    return n;
}

int DateTimeWriter::hour12() const
{
    const int h = m_time.hour() % 12;
    // Midnight and noon are both 12, and 13 becomes 1.
    return h == 0 ? 12 : h;
}

// Short and long date and time formats are themselves written in these codes;
// the depth keeps a format that names itself from looping.
QString DateTimeWriter::nested(QStringView format) const
{
    // The outermost writer has depth 0. A short date that names itself is followed down to depth
    // 3, where the inner text comes out empty.
    if (m_depth > 2)
        return {};
    return DateTimeWriter(QDateTime(m_date, m_time), m_regional, m_depth + 1).write(format);
}

// Moves `i` past the mark only on success. On false nothing has been written, and the "a" is
// treated like any other letter.
bool DateTimeWriter::writeAmPm(QStringView format, qsizetype *i)
{
    const QStringView rest = format.mid(*i);
    const bool pm = m_time.hour() >= 12;
    if (rest.startsWith(u"am/pm", Qt::CaseInsensitive)) {
        const bool upper = rest.at(0).isUpper();
        const QString text = pm ? u"pm"_s : u"am"_s;
        m_out += upper ? text.toUpper() : text;
        *i += 5;
    } else if (rest.startsWith(u"a/p", Qt::CaseInsensitive)) {
        const QString text = pm ? u"p"_s : u"a"_s;
        m_out += rest.at(0).isUpper() ? text.toUpper() : text;
        *i += 3;
    } else if (rest.startsWith(u"ampm", Qt::CaseInsensitive)) {
        m_out += pm ? m_regional.timePm : m_regional.timeAm;
        *i += 4;
    } else {
        return false;
    }
    return true;
}

// Writes the code of `n` letters at the start of the text; returns how many
// letters it took, or 0 when the letter is no code.
qsizetype DateTimeWriter::writeCode(QChar letter, qsizetype n, bool minute)
{
    switch (letter.unicode()) {
    case 'c':
        m_out += nested(m_regional.shortDate);
        if (m_time.msecsSinceStartOfDay() != 0)
            m_out += u' ' + nested(m_regional.longTime);
        // Takes a single letter whatever the count, so "cc" writes the value twice.
        return 1;
    case 'd':
        if (n <= 2)
            m_out += padded(m_date.day(), int(n));
        else if (n == 3)
            m_out += namesLocale().dayName(m_date.dayOfWeek(), QLocale::ShortFormat);
        else if (n == 4)
            m_out += namesLocale().dayName(m_date.dayOfWeek(), QLocale::LongFormat);
        else if (n == 5)
            m_out += nested(m_regional.shortDate);
        else
            m_out += nested(m_regional.longDate);
        // Takes six letters at most: a seventh "d" starts a new code and adds the day after the
        // long date.
        return qMin<qsizetype>(n, 6);
    case 'm':
        if (minute) {
            m_out += padded(m_time.minute(), n >= 2 ? 2 : 1);
            return qMin<qsizetype>(n, 2);
        }
        if (n <= 2)
            m_out += padded(m_date.month(), int(n));
        else if (n == 3)
            m_out += namesLocale().monthName(m_date.month(), QLocale::ShortFormat);
        else
            m_out += namesLocale().monthName(m_date.month(), QLocale::LongFormat);
        return qMin<qsizetype>(n, 4);
    // Takes the whole run: 2005 is "05" for one or two letters and "2005" for three or more.
    case 'y': m_out += n <= 2 ? padded(m_date.year() % 100, 2) : padded(m_date.year(), 4); return n;
    case 'h': m_out += padded(m_twelveHour ? hour12() : m_time.hour(), n >= 2 ? 2 : 1); return qMin<qsizetype>(n, 2);
    case 'n': m_out += padded(m_time.minute(), n >= 2 ? 2 : 1); return qMin<qsizetype>(n, 2);
    case 's': m_out += padded(m_time.second(), n >= 2 ? 2 : 1); return qMin<qsizetype>(n, 2);
    // Only "zzz" pads: 7 milliseconds are "007" there, but "7" for "z" and "zz".
    case 'z': m_out += padded(m_time.msec(), n >= 3 ? 3 : 1); return qMin<qsizetype>(n, 3);
    case 't': m_out += nested(n >= 2 ? m_regional.longTime : m_regional.shortTime); return qMin<qsizetype>(n, 2);
    default: return 0;
    }
}

QString DateTimeWriter::write(QStringView format)
{
    // Looked up before the walk, because the hour usually stands before its mark, as in "hh:nn
    // am/pm".
    m_twelveHour = mentionsAmPm(format);
    QChar lastLetter;
    qsizetype i = 0;
    while (i < format.size()) {
        const QChar c = format.at(i);
        const QChar letter = c.toLower();
        if (c == u'"' || c == u'\'') {
            const qsizetype end = format.indexOf(c, i + 1);
            // A quote that is never closed takes the rest of the format as text.
            const qsizetype stop = end < 0 ? format.size() : end;
            m_out += format.mid(i + 1, stop - i - 1);
            i = stop + 1;
            continue;
        }
        if (letter == u'a' && writeAmPm(format, &i))
            continue;
        // "m" right after an hour means minutes, even across separators ("hh:mm").
        const bool minute = letter == u'm' && lastLetter == u'h';
        // Any ASCII letter counts here, code or not. In "hh:mm:mm" the first "mm" is minutes, but
        // it becomes the last letter itself, so the second is the month.
        if (letter.isLetter() && letter.unicode() < 128)
            lastLetter = letter;
        if (const qsizetype taken = writeCode(letter, count(format, i, letter), minute)) {
            i += taken;
            continue;
        }
        if (c == u'/')
            m_out += m_regional.dateSeparator;
        else if (c == u':')
            m_out += m_regional.timeSeparator;
        else
            m_out += c;
        ++i;
    }
    return m_out;
}

} // namespace

QString formatDateTime(QStringView format, const QDateTime &value, const RegionalFormats &regional)
{
    // An unset value is Delphi's zero date-time, as the workstation reads it.
    const QDateTime when = value.isValid() ? value : QDateTime(QDate(1899, 12, 30), QTime(0, 0));
    // For an unset value this gives the short date alone, as "c" leaves out a time of midnight.
    if (format.isEmpty())
        return DateTimeWriter(when, regional, 0).write(u"c");
    return DateTimeWriter(when, regional, 0).write(format);
}

} // namespace zedirezov::report
