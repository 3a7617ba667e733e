// jet4write DESCRIPTION.json OUT.mdb
//
// Writes a Jet 4 database from a JSON description:
// {"password": "5170264", "created": "2024-03-01T09:30:00", "codePage": 1252,
//  "tables": [{"name": "patient",
//              "columns": [{"name": "id", "type": "long"}, {"name": "name", "type": "text", "size": 50}],
//              "rows": [[1, "王芳"], [2, null]]}]}
// Types: boolean byte integer long currency single double datetime binary text memo ole.
// Date-times are ISO texts ("2024-03-14T09:41:07"), currency a number or a decimal
// text, binary and ole values base64 texts, NULL is null.

#include "jetwriter.h"

#include "common/failure.h"

#include <QCoreApplication>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>

#include <cstdio>

using namespace Qt::StringLiterals;
using namespace zedirezov;
using jetwriter::ColumnType;

namespace {

// The lookup ignores case, while the message shows the name as given. A column without a type
// arrives as an empty name and is refused too.
ColumnType typeNamed(const QString &name)
{
    static const QHash<QString, ColumnType> types{
        {u"boolean"_s, ColumnType::Boolean},   {u"byte"_s, ColumnType::Byte},
        {u"integer"_s, ColumnType::Integer},   {u"long"_s, ColumnType::LongInteger},
        {u"currency"_s, ColumnType::Currency}, {u"single"_s, ColumnType::Single},
        {u"double"_s, ColumnType::Double},     {u"datetime"_s, ColumnType::DateTime},
        {u"binary"_s, ColumnType::Binary},     {u"text"_s, ColumnType::Text},
        {u"memo"_s, ColumnType::Memo},         {u"ole"_s, ColumnType::OleObject}};
    const auto it = types.constFind(name.toLower());
    if (it == types.constEnd())
        throw Failure(u"Unknown column type \"%1\""_s.arg(name));
    return *it;
}

// Turns one JSON value into the variant for its column type. Null and undefined both become an
// invalid variant, which stands for NULL.
QVariant valueFor(const jetwriter::Column &c, const QJsonValue &v)
{
    if (v.isNull() || v.isUndefined())
        return {};
    switch (c.type) {
    case ColumnType::Boolean: return v.toBool();
    case ColumnType::Byte:
    case ColumnType::Integer:
    // JSON numbers are read as doubles, so whole numbers are exact up to 2^53 and a fraction is
    // cut off: 2.9 becomes 2.
    case ColumnType::LongInteger: return qint64(v.toDouble());
    case ColumnType::Single:
    case ColumnType::Double: return v.toDouble();
    // A text is passed on as text so that its decimals can be converted exactly: "12.5" becomes 12
    // * 10000 + 5000 = 125000 ten-thousandths. A number goes through a double and is rounded.
    case ColumnType::Currency: return v.isString() ? QVariant(v.toString()) : QVariant(v.toDouble());
    case ColumnType::DateTime: return QDateTime::fromString(v.toString(), Qt::ISODateWithMs);
    case ColumnType::Binary:
    case ColumnType::OleObject: return QByteArray::fromBase64(v.toString().toLatin1());
    // Text and memo columns end up here.
    default: return v.toString();
    }
}

// Passing the path to the constructor selects the streaming database, so the last call must be
// finish and not write. Tables are added and filled one after another, in the order of the
// description.
void writeFrom(const QJsonObject &description, const QString &outPath)
{
    jetwriter::Database db(outPath);
    db.setPassword(description.value(u"password"_s).toString());
    // Only a key that is present replaces the default; without the check, a missing date would
    // overwrite it with an invalid one.
    if (description.contains(u"created"_s))
        db.setCreationDate(QDateTime::fromString(description.value(u"created"_s).toString(), Qt::ISODate));
    if (description.contains(u"codePage"_s))
        db.setCodePage(description.value(u"codePage"_s).toInt());
    for (const QJsonValue tv : description.value(u"tables"_s).toArray()) {
        const QJsonObject t = tv.toObject();
        QList<jetwriter::Column> columns;
        for (const QJsonValue cv : t.value(u"columns"_s).toArray()) {
            const QJsonObject c = cv.toObject();
            // A missing size becomes 0, and text compression is on unless the description turns it
            // off.
            columns.append({c.value(u"name"_s).toString(), typeNamed(c.value(u"type"_s).toString()),
                            c.value(u"size"_s).toInt(), c.value(u"compress"_s).toBool(true)});
        }
        jetwriter::Table &table = db.addTable(t.value(u"name"_s).toString(), columns);
        for (const QJsonValue rv : t.value(u"rows"_s).toArray()) {
            const QJsonArray r = rv.toArray();
            QVariantList values;
            // The columns set the length, not the row: for two columns, [2] gives 2 and NULL,
            // because at() returns undefined past the end, and surplus values are ignored.
            for (qsizetype k = 0; k < columns.size(); ++k)
                values.append(valueFor(columns[k], r.at(k)));
            table.addRow(values);
        }
    }
    db.finish();
}

} // namespace

// Exits with 0 on success, 1 when a Failure was caught and 2 on wrong usage, so a calling script
// can tell them apart.
int main(int argc, char *argv[])
{
    QCoreApplication app(argc, argv);
    const QStringList args = app.arguments();
    // The program name counts as the first argument, so two real arguments make three.
    if (args.size() != 3) {
        std::fputs("usage: jet4write DESCRIPTION.json OUT.mdb\n", stderr);
        return 2;
    }
    try {
        QFile in(args[1]);
        if (!in.open(QIODevice::ReadOnly))
            throw Failure(u"Cannot read %1: %2"_s.arg(args[1], in.errorString()));
        QJsonParseError error;
        const QJsonDocument doc = QJsonDocument::fromJson(in.readAll(), &error);
        // Catches both unparsable input, which gives a null document, and valid JSON whose top
        // level is an array.
        if (!doc.isObject())
            throw Failure(u"%1 is no JSON description: %2"_s.arg(args[1], error.errorString()));
        writeFrom(doc.object(), args[2]);
    } catch (const Failure &f) {
        std::fprintf(stderr, "jet4write: %s\n", f.what());
        return 1;
    }
    return 0;
}
