#pragma once

// Private part of the template reader: the binary property stream of PropData values.

#include <QByteArray>
#include <QList>

namespace zedirezov::report {

/// One value of the binary property stream that templates keep in PropData.
struct PropValue
{
    enum Type { Null, List, Integer, String, Ident, Boolean, Binary, Other };
    Type type = Null;
    qint64 integer = 0;
    QByteArray bytes;      // strings (raw, ANSI or UTF-8) and binary data
    QList<PropValue> list; // items of a list
};

struct PropEntry
{
    QByteArray name;
    PropValue value;
};

/// Turns the upper-case hex text of a PropData attribute into bytes; empty on a bad digit.
QByteArray hexToBytes(QByteArrayView hex);

/// Reads name/value pairs until the data ends; stops quietly at damaged data.
QList<PropEntry> readPropData(QByteArrayView bytes);

/// The first entry of that name, or nullptr.
const PropValue *findProp(const QList<PropEntry> &entries, QByteArrayView name);

} // namespace zedirezov::report
