#pragma once

// Numbers, booleans and date-times of an open query kept as 8 bytes each: the
// value's bits and, once per column, its type.

#include "data/jet/jetdatabase.h"

#include <QDateTime>
#include <QVariant>

#include <cstring>
#include <limits>

namespace zedirezov::data {

// A stored number that no calendar holds comes as an invalid QDateTime.
inline constexpr qint64 kInvalidDateTime = std::numeric_limits<qint64>::min();

/// The bits of a value of a fixed type (isFixedType(), checked by the caller).
inline qint64 fixedBits(const QVariant &value)
{
    // Read in place: a conversion through the meta-type system costs more than
    // the rest of keeping a value (200,000 ids at every search).
    const void *data = value.constData();
    switch (value.typeId()) {
    case QMetaType::Bool: return *static_cast<const bool *>(data) ? 1 : 0;
    case QMetaType::Int: return *static_cast<const int *>(data);
    case QMetaType::LongLong: return *static_cast<const qlonglong *>(data);
    case QMetaType::Float:
    case QMetaType::Double: {
        const double d = value.typeId() == QMetaType::Float ? double(*static_cast<const float *>(data))
                                                            : *static_cast<const double *>(data);
        qint64 bits;
        std::memcpy(&bits, &d, sizeof bits);
        return bits;
    }
    case QMetaType::QDateTime: {
        const QDateTime &dateTime = *static_cast<const QDateTime *>(data);
        return dateTime.isValid() ? dateTime.toMSecsSinceEpoch() : kInvalidDateTime;
    }
    default: return static_cast<const jet::Currency *>(data)->tenThousandths;
    }
}

/// The value fixedBits() kept, of type `typeId`.
inline QVariant fromFixedBits(int typeId, qint64 bits)
{
    switch (typeId) {
    case QMetaType::Bool: return bool(bits);
    case QMetaType::Int: return int(bits);
    case QMetaType::LongLong: return bits;
    case QMetaType::Float:
    case QMetaType::Double: {
        double d;
        std::memcpy(&d, &bits, sizeof d);
        return typeId == QMetaType::Float ? QVariant(float(d)) : QVariant(d);
    }
    case QMetaType::QDateTime:
        return bits == kInvalidDateTime ? QDateTime() : QDateTime::fromMSecsSinceEpoch(bits, Qt::UTC);
    default: return QVariant::fromValue(jet::Currency{bits});
    }
}

inline bool isFixedType(int typeId)
{
    switch (typeId) {
    case QMetaType::Bool:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Float:
    case QMetaType::Double:
    case QMetaType::QDateTime: return true;
    default: return typeId == qMetaTypeId<jet::Currency>();
    }
}

} // namespace zedirezov::data
