#pragma once

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

namespace zedirezov::structure {

/// A part of the source tree (a folder of src/ with its own library) and the parts it
/// links, the floors below it. Its sub-folders that are no part of their own belong to it.
struct Part
{
    QString folder;          ///< relative to src/, e.g. "report/layout"
    QStringList floorsBelow; ///< the parts it links directly; what they may include it may too
};

/// The layering as the CMake link lines have it, each part after every part it names.
const QList<Part> &layering();

/// The parts a part may include: itself and, over and over, the floors below it.
QSet<QString> includableFrom(const QList<Part> &table, const QString &part);

/// The part a file or folder (relative to src/) belongs to: the longest folder of the table
/// it lies in; empty when it lies in none.
QString partOf(const QList<Part> &table, const QString &path);

/// Every .cpp and .h under `root`, as paths relative to it, sorted.
QStringList sourceFiles(const QString &root, const QString &folder = QStringLiteral("."));

/// One line a fault: "FILE:LINE: what". Each check reads the tree under `root` (a src/).
///
/// The quoted includes of another part ("data/query/query.h") that the including part
/// may not include, and the files in no part of the table.
QStringList forbiddenIncludes(const QString &root, const QList<Part> &table);

/// The includes of a header of `widgetHeaders` (file names such as "QWidget" or
/// "qwidget.h", bare or behind their module "QtWidgets/QWidget") by a file in no
/// folder named widgets/.
QStringList widgetHeadersOutsideWidgets(const QString &root, const QSet<QString> &widgetHeaders);

/// The includes of a private header (NAME_p.h) that lies neither in the including file's
/// folder (by its bare name or its path from src/) nor in the folder just above (by its path).
QStringList misplacedPrivateHeaders(const QString &root);

/// The headers Qt's widget modules hold in `moduleFolders` (their include folders), less
/// those `otherFolders` (QtCore's, QtGui's) hold too, such as the forwarding "qaction.h".
QSet<QString> headersOf(const QStringList &moduleFolders, const QStringList &otherFolders);

} // namespace zedirezov::structure
