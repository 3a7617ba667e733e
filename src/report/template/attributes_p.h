#pragma once

#include "report/template/reporttemplate.h"
#include "report/template/xmlscan.h"

namespace zedirezov::report {

/// Typed access to the attributes of one element, with the class default
/// for every attribute the designer left out.
class Attributes
{
public:
    explicit Attributes(const XmlNode &node) : m_node(node) {}

    bool has(const char *name) const { return m_node.has(QByteArrayView(name)); }
    QString text(const char *name, const QString &fallback = QString()) const;
    double number(const char *name, double fallback) const;
    int integer(const char *name, int fallback) const;
    bool boolean(const char *name, bool fallback) const;
    QColor color(const char *name, const QColor &fallback) const;
    QHash<QString, QString> all() const;

private:
    const XmlNode &m_node;
};

/// A TColor integer as a colour: BGR in the low bytes, negative = system colour,
/// clNone and clDefault = invalid (transparent).
QColor colorFromTColor(qint64 value);

/// The font that an element carries: the parent's font with the element's Font.* on top.
QFont readFont(const Attributes &a, const QFont &parent, QColor *color);

/// The Frame.* attributes.
FrameStyle readFrame(const Attributes &a);

/// The picture in a Picture.PropData or BackPicture.PropData value; *problem says why none.
QImage readPicture(QByteArrayView hex, QString *problem);

/// The picture from raw bytes (a file, or a data field), magic bytes sniffed.
QImage decodePictureBytes(QByteArrayView bytes, QString *problem);

/// The kind of object an element name stands for.
ObjectKind objectKind(QByteArrayView className);
/// A BrushStyle identifier (bsSolid, bsClear, bsHorizontal, ...).
Qt::BrushStyle brushStyle(const QString &brush);
/// The attributes of text objects.
void readMemo(const Attributes &a, ReportObject &o);
/// The attributes and the RTF of rich-text objects.
void readRich(const XmlNode &node, const Attributes &a, ReportObject &o);
/// The attributes of lines, shapes and gradients.
void readShapeLike(const Attributes &a, ReportObject &o);

} // namespace zedirezov::report
