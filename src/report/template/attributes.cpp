/*
 * Turns the raw attribute bytes of one XML node into typed values, giving back the caller's
 * fallback when an attribute is missing or does not parse. Text is decoded with the node's
 * encoding, while numbers, booleans and colours are parsed straight from the trimmed bytes.
 * Colours go through one of two converters, picked by the node's alphaColours flag, and both
 * report transparency as an invalid QColor. The free functions at the end build font and frame
 * values on top of these accessors.
 */
#include "attributes_p.h"

namespace zedirezov::report {

QString Attributes::text(QByteArrayView name, const QString &fallback) const
{
    const QByteArray raw = m_node.raw(name);
    // Only a null array selects the fallback; one that is empty but not null is decoded like other
    // text.
    return raw.isNull() ? fallback : decodeAttribute(raw, m_node.encoding);
}

double Attributes::number(QByteArrayView name, double fallback) const
{
    QByteArray raw = m_node.raw(name).trimmed();
    if (raw.isEmpty())
        return fallback;
    // The saving machine's locale decides: '.' or ','; no thousands separators occur.
    raw.replace(',', '.');
    bool ok = false;
    const double v = raw.toDouble(&ok);
    return ok && qIsFinite(v) ? v : fallback;
}

int Attributes::integer(QByteArrayView name, int fallback) const
{
    const double v = number(name, fallback);
    // Checked before the cast, because converting a double outside the int range is undefined.
    // 3000000000 gives the fallback; 2.9 is cut to 2.
    return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : fallback;
}

bool Attributes::boolean(QByteArrayView name, bool fallback) const
{
    const QByteArray raw = m_node.raw(name).trimmed().toLower();
    if (raw == "true")
        return true;
    if (raw == "false")
        return false;
    // Other spellings, "1" and "0" included, count as not given.
    return fallback;
}

QColor Attributes::color(QByteArrayView name, const QColor &fallback) const
{
    return colorIfGiven(name).value_or(fallback);
}

QHash<QString, QString> Attributes::all() const
{
    QHash<QString, QString> out;
    for (const auto &[key, value] : m_node.attributes) {
        // Binary data stays out: it is decoded where it is used and can be megabytes.
        if (!key.endsWith("PropData"))
            out.insert(QString::fromLatin1(key), decodeAttribute(value, m_node.encoding));
    }
    return out;
}

EventHandlers Attributes::handlers() const
{
    EventHandlers out;
    for (const auto &[key, value] : m_node.attributes) {
        // "On" and a capital: OnBeforePrint, OnAfterData, OnManualBuild, OnStartReport ...
        if (key.size() > 2 && key.startsWith("On") && QChar::fromLatin1(key.at(2)).isUpper()) {
            const QString procedure = decodeAttribute(value, m_node.encoding).trimmed();
            if (!procedure.isEmpty())
                out.insert(QString::fromLatin1(key), procedure);
        }
    }
    return out;
}

std::optional<QColor> Attributes::colorIfGiven(QByteArrayView name) const
{
    // Three outcomes: nothing when the attribute is no decimal number, an invalid colour for
    // transparent, otherwise a valid colour.
    const QByteArray raw = m_node.raw(name).trimmed();
    bool ok = false;
    const qint64 v = raw.toLongLong(&ok);
    if (!ok)
        return std::nullopt;
    return m_node.alphaColours ? colorFromAlphaColor(v) : colorFromTColor(v);
}

QColor colorFromTColor(qint64 value)
{
    // The classic Windows palette for the system colours (index = low byte).
    static const QRgb system[] = {
        qRgb(192, 192, 192), qRgb(0, 128, 128),   qRgb(0, 0, 128),     qRgb(128, 128, 128), qRgb(192, 192, 192),
        qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(0, 0, 0),       qRgb(255, 255, 255),
        qRgb(192, 192, 192), qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(0, 0, 128),     qRgb(255, 255, 255),
        qRgb(192, 192, 192), qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0),       qRgb(192, 192, 192),
        qRgb(255, 255, 255), qRgb(0, 0, 0),       qRgb(192, 192, 192), qRgb(0, 0, 0),       qRgb(255, 255, 225),
        qRgb(192, 192, 192), qRgb(0, 0, 255),     qRgb(16, 132, 208),  qRgb(181, 181, 181), qRgb(0, 0, 128),
        qRgb(192, 192, 192),
    };
    // Keeps the low 32 bits, so the signed -16777211 becomes 0xFF000005: high byte 0xFF, index 5,
    // white.
    const quint32 v = quint32(value);
    // Must come before the plain RGB case, which would turn these two into white and black.
    if (v == 0x1FFFFFFFu || v == 0x20000000u)
        return {};
    const quint32 high = v >> 24;
    if (high == 0xFF || high == 0x80) {
        const quint32 index = v & 0xFF;
        return index < std::size(system) ? QColor(system[index]) : QColor(Qt::black);
    }
    // Red sits in the lowest byte: 255 is red, 16711680 (0xFF0000) is blue.
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QColor colorFromAlphaColor(qint64 value)
{
    const QRgb argb = QRgb(quint32(value));
    if (qAlpha(argb) == 0)
        return {};
    // fromRgba keeps the alpha, which the QColor(QRgb) constructor would drop.
    return QColor::fromRgba(argb);
}

FontChange readFontChange(const Attributes &a, QByteArrayView prefix)
{
    // With the prefix "Highlight." this asks for "Highlight.Font.Name". A field is assigned only
    // when its attribute exists.
    const auto name = [&prefix](const char *attribute) { return prefix.toByteArray() + attribute; };
    FontChange change;
    if (a.has(name("Font.Name")))
        change.family = a.text(name("Font.Name"));
    if (a.has(name("Font.Height"))) {
        const double h = a.number(name("Font.Height"), -13);
        // Negative: the em height in pixels at 96 dpi; positive: the cell height, leading included.
        const double px = h < 0 ? -h : h * 0.85;
        // -13 gives 13 pixels, 20 gives 17, and 0 is raised to 1.
        change.pixelSize = qRound(qBound(1.0, px, 1000.0)); // bounded first: a damaged height may not fit an int
    }
    if (a.has(name("Font.Style")))
        change.style = a.integer(name("Font.Style"), 0);
    if (a.has(name("Font.Color"))) {
        const QColor c = a.color(name("Font.Color"), Qt::black);
        change.color = c.isValid() ? c : QColor(Qt::black);
    }
    return change;
}

QFont readFont(const Attributes &a, const QFont &parent, QColor *color)
{
    return readFontChange(a).appliedTo(parent, color);
}

FrameStyle readFrame(const Attributes &a)
{
    FrameStyle f;
    // Keeps the four lowest bits, so 31 reads as 15.
    f.lines = a.integer("Frame.Typ", 0) & 15;
    f.width = qBound(0.0, a.number("Frame.Width", 1), 100.0);
    const QColor c = a.color("Frame.Color", Qt::black);
    f.color = c.isValid() ? c : QColor(Qt::black);
    const QString style = a.text("Frame.Style");
    if (style == u"fsDash")
        f.style = Qt::DashLine;
    else if (style == u"fsDot")
        f.style = Qt::DotLine;
    else if (style == u"fsDashDot")
        f.style = Qt::DashDotLine;
    else if (style == u"fsDashDotDot")
        f.style = Qt::DashDotDotLine;
    // Not a pen style of its own: f.style keeps its initial value here, as it does for unknown
    // names.
    f.doubleLine = style == u"fsDouble";
    if (a.boolean("Frame.DropShadow", false)) {
        f.shadowWidth = qBound(0.0, a.number("Frame.ShadowWidth", 4), 100.0);
        f.shadowColor = a.color("Frame.ShadowColor", Qt::black);
    }
    return f;
}

} // namespace zedirezov::report
