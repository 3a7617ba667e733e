#include "jetwriter_p.h"

#include "common/failure.h"

#include <QtEndian>

#include <cmath>

using namespace Qt::StringLiterals;

namespace zedirezov::jetwriter {

namespace {

QByteArray utf16(const QString &text)
{
    QByteArray out(text.size() * 2, Qt::Uninitialized);
    for (qsizetype k = 0; k < text.size(); ++k)
        qToLittleEndian<quint16>(text.at(k).unicode(), out.data() + 2 * k);
    return out;
}

// Compressed Unicode: FF FE, then bytes that start in one-byte mode; a 00 byte
// switches between one-byte and two-byte mode. A unit whose low byte is 0 would
// read as a switch, so such a text stays plain.
QByteArray compressed(const QString &text)
{
    if (text.size() > format::MaxCompressedCharacters || text.size() < 3)
        return {};
    QByteArray out("\xff\xfe", 2);
    bool oneByte = true;
    for (QChar ch : text) {
        const quint16 u = ch.unicode();
        const char lo = char(u & 0xFF);
        if (lo == 0)
            return {};
        const bool wantOne = (u >> 8) == 0;
        if (wantOne != oneByte) {
            out.append('\0');
            oneByte = wantOne;
        }
        out.append(lo);
        if (!oneByte)
            out.append(char(u >> 8));
    }
    return out.size() < text.size() * 2 ? out : QByteArray();
}

[[noreturn]] void refuse(const QString &where, const QString &what)
{
    throw Failure(u"%1: %2"_s.arg(where, what));
}

} // namespace

QByteArray encodeText(const QString &text, bool allowCompression)
{
    if (allowCompression) {
        QByteArray c = compressed(text);
        if (!c.isEmpty())
            return c;
    }
    return utf16(text);
}

double oleDate(const QDateTime &dateTime)
{
    static const QDate epoch(1899, 12, 30);
    const qint64 days = epoch.daysTo(dateTime.date());
    const double fraction = dateTime.time().msecsSinceStartOfDay() / 86400000.0;
    // Before the epoch the day count is negative and the time still adds in magnitude.
    return days < 0 ? double(days) - fraction : double(days) + fraction;
}

double dateValue(const QVariant &value, const QString &where)
{
    switch (value.metaType().id()) {
    case QMetaType::QDateTime: return oleDate(value.toDateTime());
    case QMetaType::QDate: return oleDate(value.toDate().startOfDay());
    case QMetaType::Double: return value.toDouble();
    default: {
        const QDateTime parsed = QDateTime::fromString(value.toString(), Qt::ISODate);
        if (!parsed.isValid())
            refuse(where, u"not a date-time"_s);
        return oleDate(parsed);
    }
    }
}

qint64 currencyValue(const QVariant &value, const QString &where)
{
    if (value.metaType() == QMetaType::fromType<jet::Currency>())
        return value.value<jet::Currency>().tenThousandths;
    switch (value.metaType().id()) {
    case QMetaType::Int:
    case QMetaType::LongLong: return value.toLongLong() * 10000;
    case QMetaType::Double: return std::llround(value.toDouble() * 10000.0);
    default: break;
    }
    // A decimal text is converted exactly: sign, whole part, up to four decimals.
    const QString text = value.toString().trimmed();
    const QStringList parts = text.split(u'.');
    const bool negative = text.startsWith(u'-');
    bool okWhole = false;
    const qint64 whole = parts.value(0).toLongLong(&okWhole);
    const QString fraction = parts.value(1);
    bool okFraction = parts.size() == 1 || (parts.size() == 2 && !fraction.isEmpty() && fraction.size() <= 4);
    const qint64 small = parts.size() == 1 ? 0 : fraction.leftJustified(4, u'0').toLongLong(&okFraction);
    if (!okWhole || !okFraction || small < 0 || (parts.size() == 2 && fraction.size() > 4))
        refuse(where, u"not a currency value"_s);
    return whole * 10000 + (negative ? -small : small);
}

QByteArray passwordField(const QString &password, double created)
{
    if (password.size() > format::MaxPasswordCharacters)
        throw Failure(u"A Jet 4 password holds at most 20 characters"_s);
    QByteArray field = utf16(password).leftJustified(40, '\0');
    // The mask is the creation day as a little-endian 32-bit integer.
    char mask[4];
    qToLittleEndian<qint32>(qint32(created), mask);
    for (int k = 0; k < field.size(); ++k)
        field[k] = char(field[k] ^ mask[k % 4]);
    return field;
}

QByteArray obscureHeaderRegion(QByteArray region)
{
    // The same XOR with the header's RC4 keystream obscures and reveals.
    for (qsizetype k = 0; k < region.size() && k < qsizetype(format::HeaderKeystream.size()); ++k)
        region[k] = char(region[k] ^ format::HeaderKeystream[k]);
    return region;
}

} // namespace zedirezov::jetwriter
