#pragma once

// Private parts of the template reader: typed attribute access and the readers of
// the attribute groups that several elements share. Only template/*.cpp include this.

#include "report/template/reporttemplate.h"
#include "xmlscan_p.h"

#include <optional>

namespace zedirezov::report {

/// Typed access to the attributes of one element, with the class default
/// for every attribute the designer left out.
class Attributes
{
public:
    explicit Attributes(const XmlNode &node) : m_node(node) {}

    bool has(QByteArrayView name) const { return m_node.has(name); }
    /// Every attribute as written, decoded, but the binary PropData ones.
    QHash<QString, QString> all() const;
    /// The event attributes (OnBeforePrint ...) that name a script procedure.
    EventHandlers handlers() const;
    QString text(QByteArrayView name, const QString &fallback = QString()) const;
    double number(QByteArrayView name, double fallback) const;
    int integer(QByteArrayView name, int fallback) const;
    bool boolean(QByteArrayView name, bool fallback) const;
    QColor color(QByteArrayView name, const QColor &fallback) const;
    /// The colour when the attribute is there and holds a number.
    std::optional<QColor> colorIfGiven(QByteArrayView name) const;

private:
    const XmlNode &m_node;
};

/// A TColor integer as a colour: BGR in the low bytes, negative = system colour,
/// clNone and clDefault = invalid (transparent).
QColor colorFromTColor(qint64 value);

/// A FireMonkey alpha colour (0xAARRGGBB, as a signed integer) as a colour; alpha 0 =
/// invalid (transparent), as clNone is.
QColor colorFromAlphaColor(qint64 value);

/// The Font.* attributes (prefix + "Font.Name" ...) that an element gives.
FontChange readFontChange(const Attributes &a, QByteArrayView prefix = {});

/// The font that an element carries: the parent's font with the element's Font.* on top.
QFont readFont(const Attributes &a, const QFont &parent, QColor *color);

/// The Frame.* attributes.
FrameStyle readFrame(const Attributes &a);

} // namespace zedirezov::report
