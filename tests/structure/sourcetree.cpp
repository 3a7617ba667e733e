/*
 * Checks the include lines of a source tree against rules on which folder may use which. Each
 * check goes through the files that sourceFiles lists, mostly by way of eachMatch, which runs a
 * regular expression over them line by line, and returns its faults as text, so an empty list
 * means that none was found. The layering table holds direct links alone: partOf maps a folder to
 * its part, and includableFrom follows the links to all that the part may reach. The includes are
 * matched as text, without running the preprocessor.
 */
#include "sourcetree.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

using namespace Qt::StringLiterals;

namespace zedirezov::structure {

namespace {

// Empty lines are kept by the split, so index i is line i + 1 of the file, which eachMatch relies
// on for its "file:line".
QStringList linesOf(const QString &path)
{
    QFile in(path);
    if (!in.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(in.readAll()).split(u'\n');
}

// Calls found(line, match) for each line of each source file under root that `pattern` matches.
template <typename Found>
void eachMatch(const QString &root, const QRegularExpression &pattern, Found found)
{
    for (const QString &file : sourceFiles(root)) {
        const QStringList lines = linesOf(root + u'/' + file);
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch m = pattern.match(lines[i]);
            if (m.hasMatch())
                found(u"%1:%2"_s.arg(file).arg(i + 1), file, m);
        }
    }
}

QString folderOf(const QString &path)
{
    const qsizetype slash = path.lastIndexOf(u'/');
    return slash < 0 ? QString() : path.left(slash);
}

// The added slashes make this match a whole folder name at any depth: media/widgets/x.h counts,
// widgets2/x.h does not.
bool inWidgetsFolder(const QString &file)
{
    return (u'/' + folderOf(file) + u'/').contains(u"/widgets/"_s);
}

} // namespace

// Read from the target_link_libraries of src/*/CMakeLists.txt, PUBLIC and PRIVATE alike
// (a part includes what it links privately); `report` is all of the engine but its widgets.
const QList<Part> &layering()
{
    // Each entry names just the parts directly below it; what lies further down follows from
    // includableFrom. An empty list means that the part may include nothing but itself. The table
    // is built once, so the returned reference stays valid.
    static const QList<Part> table{
        {u"common"_s, {}},
        {u"discimage"_s, {u"common"_s}},
        {u"data/jet"_s, {u"common"_s}},
        {u"data/connection"_s, {u"data/jet"_s}},
        {u"data/query"_s, {u"data/connection"_s}},
        {u"data"_s, {u"data/query"_s}},
        {u"view"_s, {u"common"_s}},
        {u"media"_s, {u"common"_s}},
        {u"media/widgets"_s, {u"media"_s}},
        {u"report/expression"_s, {}},
        {u"report/rtf"_s, {u"common"_s}},
        {u"report/template"_s, {u"report/expression"_s, u"common"_s}},
        {u"report/render"_s, {u"report/template"_s}},
        {u"report/script"_s, {u"report/template"_s}},
        {u"report/layout"_s, {u"report/render"_s, u"report/script"_s, u"report/rtf"_s}},
        {u"report/export"_s, {u"report/render"_s, u"report/rtf"_s}},
        {u"report/widgets"_s, {u"report/export"_s}},
        {u"disc"_s, {u"media"_s}},
        {u"dicom"_s, {u"data"_s, u"media"_s}},
        {u"app/core"_s, {u"data"_s, u"report/layout"_s, u"report/export"_s}},
        {u"app/widgets"_s, {u"app/core"_s, u"view"_s, u"media/widgets"_s, u"report/widgets"_s}},
        {u"batch"_s, {u"app/core"_s, u"view"_s, u"dicom"_s, u"disc"_s, u"discimage"_s}},
    };
    return table;
}

// Walks the links from part with a list of parts still to visit. data/query gives itself,
// data/connection, data/jet and common; a name missing from the table gives itself alone.
QSet<QString> includableFrom(const QList<Part> &table, const QString &part)
{
    QSet<QString> reached;
    QStringList next{part};
    while (!next.isEmpty()) {
        const QString at = next.takeLast();
        if (reached.contains(at))
            continue;
        // Marked before its links are followed, so a part reached by two ways is expanded once and
        // a cycle in the table would still end.
        reached.insert(at);
        for (const Part &p : table) {
            if (p.folder == at)
                next += p.floorsBelow;
        }
    }
    return reached;
}

QString partOf(const QList<Part> &table, const QString &path)
{
    QString best;
    for (const Part &p : table) {
        // The longest match wins, whatever the order of the table: data/jet/x belongs to data/jet,
        // not data. The slash keeps a folder such as database out of data, and a bare "report"
        // fits no entry and gives an empty string.
        if ((path == p.folder || path.startsWith(p.folder + u'/')) && p.folder.size() > best.size())
            best = p.folder;
    }
    return best;
}

QStringList sourceFiles(const QString &root, const QString &folder)
{
    QStringList out;
    QDirIterator it(root + u'/' + folder, {u"*.cpp"_s, u"*.h"_s}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext())
        out.append(QDir(root).relativeFilePath(it.next()));
    // The iterator promises no order; sorting makes the fault lists come out the same on each run
    // and machine.
    out.sort();
    return out;
}

QStringList forbiddenIncludes(const QString &root, const QList<Part> &table)
{
    QStringList faults;
    for (const QString &file : sourceFiles(root)) {
        if (partOf(table, folderOf(file)).isEmpty())
            faults.append(u"%1: in no part of the layering"_s.arg(file));
    }
    // Only quoted names with a slash are matched, and they are read as paths from root. Bare names
    // and angle brackets are not compared with the layering.
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*"([^"]*/[^"]*)")re"_s);
    eachMatch(root, include, [&](const QString &where, const QString &file, const QRegularExpressionMatch &m) {
        const QString from = partOf(table, folderOf(file));
        const QString to = partOf(table, folderOf(m.captured(1)));
        // An include that fits no part is passed over, and a file in no part was already reported
        // by the loop above. A part may include itself, since includableFrom holds its starting
        // part.
        if (!from.isEmpty() && !to.isEmpty() && !includableFrom(table, from).contains(to))
            faults.append(u"%1: %2 includes %3 (\"%4\")"_s.arg(where, from, to, m.captured(1)));
    });
    return faults;
}

QStringList widgetHeadersOutsideWidgets(const QString &root, const QSet<QString> &widgetHeaders)
{
    QStringList faults;
    // Captures the bare name with or without a Qt module in front, so <QLabel> and
    // <QtWidgets/QLabel> both give QLabel. Other names with a slash do not match.
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*[<"](?:Qt\w+/)?([^>"/]+)[>"])re"_s);
    eachMatch(root, include, [&](const QString &where, const QString &file, const QRegularExpressionMatch &m) {
        if (widgetHeaders.contains(m.captured(1)) && !inWidgetsFolder(file))
            faults.append(u"%1: %2 outside a widgets/ folder"_s.arg(where, m.captured(1)));
    });
    return faults;
}

QStringList misplacedPrivateHeaders(const QString &root)
{
    QStringList faults;
    static const QRegularExpression include(uR"re(^\s*#\s*include\s*"([^"]*_p\.h)")re"_s);
    eachMatch(root, include, [&](const QString &where, const QString &file, const QRegularExpressionMatch &m) {
        const QString header = m.captured(1);
        const QString own = folderOf(file);
        // A bare name the compiler finds beside the including file, or a path from src/ to its folder or the one above.
        const bool bare = !header.contains(u'/') && QFileInfo::exists(root + u'/' + own + u'/' + header);
        const QString home = folderOf(header);
        const bool above = header.contains(u'/') && (home == own || (home == folderOf(own) && !home.isEmpty()))
            && QFileInfo::exists(root + u'/' + header);
        if (!bare && !above)
            faults.append(u"%1: %2"_s.arg(where, header));
    });
    return faults;
}

QSet<QString> headersOf(const QStringList &moduleFolders, const QStringList &otherFolders)
{
    auto namesIn = [](const QStringList &folders) {
        QSet<QString> names;
        for (const QString &folder : folders) {
            // Kept in a variable because begin() and end() must come from the same list. File
            // names are taken whole, so QLabel and qlabel.h are separate entries.
            const QStringList entries = QDir(folder).entryList(QDir::Files);
            names.unite(QSet<QString>(entries.begin(), entries.end()));
        }
        return names;
    };
    // A name found in both groups is dropped, so what remains belongs to the module folders alone.
    return namesIn(moduleFolders).subtract(namesIn(otherFolders));
}

} // namespace zedirezov::structure
