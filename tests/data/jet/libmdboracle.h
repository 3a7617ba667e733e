#pragma once

// Reads a whole Jet file through libmdb, the independent reader the tests
// compare with. Values come back as libmdb's texts.

#include <QList>
#include <QString>
#include <QStringList>

struct OracleColumn
{
    QString name;
    int type = 0;
    int size = 0;
};

struct OracleTable
{
    QString name;
    QList<OracleColumn> columns;
    qint64 storedRowCount = 0;
    QList<QStringList> rows;
};

/// All user tables in catalog order; false when libmdb cannot open the file.
bool readWithLibmdb(const QString &path, QList<OracleTable> &tables);
