#include "attributes_p.h"

#include "report/template/propdata.h"

#include <QtEndian>

namespace zedirezov::report {

QString Attributes::text(const char *name, const QString &fallback) const
{
    const QByteArray raw = m_node.raw(QByteArrayView(name));
    return raw.isNull() ? fallback : decodeAttribute(raw);
}

double Attributes::number(const char *name, double fallback) const
{
    QByteArray raw = m_node.raw(QByteArrayView(name)).trimmed();
    if (raw.isEmpty())
        return fallback;
    // The saving machine's locale decides: '.' or ','; no thousands separators occur.
    raw.replace(',', '.');
    bool ok = false;
    const double v = raw.toDouble(&ok);
    return ok && qIsFinite(v) ? v : fallback;
}

int Attributes::integer(const char *name, int fallback) const
{
    const double v = number(name, fallback);
    return v >= -2147483648.0 && v <= 2147483647.0 ? int(v) : fallback;
}

bool Attributes::boolean(const char *name, bool fallback) const
{
    const QByteArray raw = m_node.raw(QByteArrayView(name)).trimmed().toLower();
    if (raw == "true")
        return true;
    if (raw == "false")
        return false;
    return fallback;
}

QColor Attributes::color(const char *name, const QColor &fallback) const
{
    const QByteArray raw = m_node.raw(QByteArrayView(name)).trimmed();
    bool ok = false;
    const qint64 v = raw.toLongLong(&ok);
    return ok ? colorFromTColor(v) : fallback;
}

QHash<QString, QString> Attributes::all() const
{
    QHash<QString, QString> out;
    for (const auto &[name, value] : m_node.attributes) {
        // Binary data stays out: it is decoded where it is used and can be megabytes.
        if (!name.endsWith("PropData"))
            out.insert(QString::fromLatin1(name), decodeAttribute(value));
    }
    return out;
}

QColor colorFromTColor(qint64 value)
{
    // The classic Windows palette for the system colours (index = low byte).
    static const QRgb system[] = {
        qRgb(192, 192, 192), qRgb(0, 128, 128), qRgb(0, 0, 128), qRgb(128, 128, 128),
        qRgb(192, 192, 192), qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(0, 0, 0),
        qRgb(0, 0, 0), qRgb(255, 255, 255), qRgb(192, 192, 192), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(0, 0, 128), qRgb(255, 255, 255), qRgb(192, 192, 192),
        qRgb(128, 128, 128), qRgb(128, 128, 128), qRgb(0, 0, 0), qRgb(192, 192, 192),
        qRgb(255, 255, 255), qRgb(0, 0, 0), qRgb(192, 192, 192), qRgb(0, 0, 0),
        qRgb(255, 255, 225), qRgb(192, 192, 192), qRgb(0, 0, 255), qRgb(0, 0, 128),
        qRgb(128, 128, 128), qRgb(0, 0, 128), qRgb(192, 192, 192),
    };
    const quint32 v = quint32(value);
    if (v == 0x1FFFFFFFu || v == 0x20000000u)
        return {};
    const quint32 high = v >> 24;
    if (high == 0xFF || high == 0x80) {
        const quint32 index = v & 0xFF;
        return index < std::size(system) ? QColor(system[index]) : QColor(Qt::black);
    }
    return QColor(int(v & 0xFF), int((v >> 8) & 0xFF), int((v >> 16) & 0xFF));
}

QFont readFont(const Attributes &a, const QFont &parent, QColor *color)
{
    QFont font = parent;
    if (a.has("Font.Name"))
        font.setFamily(a.text("Font.Name"));
    if (a.has("Font.Height")) {
        const double h = a.number("Font.Height", -13);
        // Negative: the em height in pixels at 96 dpi; positive: the cell height, leading included.
        const double px = h < 0 ? -h : h * 0.85;
        font.setPixelSize(qBound(1, qRound(px), 1000));
    }
    if (a.has("Font.Style")) {
        const int style = a.integer("Font.Style", 0);
        font.setBold(style & 1);
        font.setItalic(style & 2);
        font.setUnderline(style & 4);
        font.setStrikeOut(style & 8);
    }
    if (color && a.has("Font.Color")) {
        const QColor c = a.color("Font.Color", Qt::black);
        *color = c.isValid() ? c : QColor(Qt::black);
    }
    return font;
}

FrameStyle readFrame(const Attributes &a)
{
    FrameStyle f;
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
    f.doubleLine = style == u"fsDouble";
    if (a.boolean("Frame.DropShadow", false)) {
        f.shadowWidth = qBound(0.0, a.number("Frame.ShadowWidth", 4), 100.0);
        f.shadowColor = a.color("Frame.ShadowColor", Qt::black);
    }
    return f;
}

QImage decodePictureBytes(QByteArrayView bytes, QString *problem)
{
    const char *format = nullptr;
    if (bytes.startsWith("BM"))
        format = "BMP";
    else if (bytes.startsWith("\xFF\xD8"))
        format = "JPEG";
    else if (bytes.startsWith("\x89PNG"))
        format = "PNG";
    else if (bytes.startsWith("GIF8"))
        format = "GIF";
    else if (bytes.startsWith(QByteArrayView("\0\0\1\0", 4)))
        format = "ICO";
    else if (bytes.startsWith(QByteArrayView("\1\0\0\0", 4)) || bytes.startsWith("\xD7\xCD\xC6\x9A")) {
        *problem = QStringLiteral("图元文件");
        return {};
    }
    QImage image = QImage::fromData(bytes, format);
    if (image.isNull())
        *problem = QStringLiteral("无法识别的图片数据");
    return image;
}

QImage readPicture(QByteArrayView hex, QString *problem)
{
    const QList<PropEntry> entries = readPropData(hexToBytes(hex));
    if (const PropValue *png = findProp(entries, "PNG"))
        return decodePictureBytes(png->bytes, problem);
    const PropValue *data = findProp(entries, "Data");
    if (!data || data->type != PropValue::Binary || data->bytes.isEmpty()) {
        *problem = QStringLiteral("图片数据已损坏");
        return {};
    }
    const QByteArray &payload = data->bytes;
    const int nameLength = quint8(payload[0]);
    if (payload.size() < 1 + nameLength) {
        *problem = QStringLiteral("图片数据已损坏");
        return {};
    }
    const QByteArray className = payload.mid(1, nameLength);
    QByteArrayView rest = QByteArrayView(payload).sliced(1 + nameLength);
    // Some graphic classes write their size first; others write the file directly.
    if (rest.size() >= 4 && qFromLittleEndian<quint32>(rest.data()) == quint32(rest.size() - 4))
        rest = rest.sliced(4);
    if (className == "TMetafile") {
        *problem = QStringLiteral("图元文件");
        return {};
    }
    QImage image = decodePictureBytes(rest, problem);
    if (image.isNull() && !className.isEmpty())
        *problem = QStringLiteral("%1 (%2)").arg(*problem, QString::fromLatin1(className));
    return image;
}

} // namespace zedirezov::report
