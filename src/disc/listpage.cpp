/*
 * Builds the list of patients twice from the same cells: as a plain HTML table that works without
 * scripts, and as script data for searching and sorting. Both number the patients by their
 * position in the list they are given, and the page links come from that number, so they must get
 * the same list in the same order as the code that writes the pages.
 */
#include "disc/listpage.h"

#include "disc/webtext.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::disc {

namespace {

// The columns of the viewer's grid the list shows, by their keys in DATA.JS.
struct ListColumn
{
    const char16_t *key;
    const char16_t *title;
};

// The order is shared by position with cellsOf() and with the keys array in listScript(). A column
// added or moved here has to change in both, or titles, cells and sort keys no longer belong
// together.
constexpr ListColumn listColumns[] = {
    {u"c", u"超声号"},   {u"n", u"姓名"},     {u"s", u"性别"},     {u"a", u"年龄"},
    {u"d", u"送检科室"}, {u"o", u"检查医生"}, {u"t", u"检查日期"},
};

QStringList cellsOf(const DiscPatient &p)
{
    return {p.csid, p.name, p.sex, p.age, p.department, p.doctor, shownDate(p.examined)};
}

QString headRow()
{
    QString row = u"<tr>"_s;
    for (const ListColumn &column : listColumns)
        row += u"<th data-key=\"%1\">%2</th>"_s.arg(QString::fromUtf16(column.key), QString::fromUtf16(column.title));
    return row + u"</tr>\n"_s;
}

QString bodyRow(const DiscPatient &p, int index)
{
    const QStringList cells = cellsOf(p);
    const QString link = u"IHE_PDI/"_s + patientPageName(index);
    QString row = u"<tr>"_s;
    for (qsizetype i = 0; i < cells.size(); ++i) {
        // Name and number lead to the page, so that each row is a plain link.
        if (i <= 1)
            row += u"<td><a href=\"%1\">%2</a></td>"_s.arg(link, html(cells.at(i)));
        else
            row += u"<td>%1</td>"_s.arg(html(cells.at(i)));
    }
    return row + u"</tr>\n"_s;
}

} // namespace

QString shownDate(const QDateTime &when)
{
    // An examination without a date gives an empty cell.
    return when.isValid() ? when.toString(u"yyyy-MM-dd HH:mm"_s) : QString();
}

QString listPage(const DiscInfo &info, const QList<DiscPatient> &patients)
{
    QString page = pageStart(info, u"病人列表"_s, QString());
    // The id values q, count and patients are the ones the script looks up.
    page += u"<div class=\"search\"><input id=\"q\" type=\"search\" placeholder=\"查找：姓名、超声号、医生、"
            u"检查所见、结论…\" autocomplete=\"off\" /></div>\n"_s;
    page += u"<p id=\"count\" class=\"count\">共 %1 位病人</p>\n"_s.arg(patients.size());
    page += u"<div class=\"list\"><table id=\"patients\">\n<thead>"_s + headRow() + u"</thead>\n<tbody>\n"_s;
    for (qsizetype i = 0; i < patients.size(); ++i)
        page += bodyRow(patients.at(i), int(i));
    page += u"</tbody>\n</table></div>\n"_s;
    return page + pageEnd(QString(), {u"DATA.JS"_s, u"SCRIPT.JS"_s});
}

QString listData(const QList<DiscPatient> &patients)
{
    QString data = u"var ZDZ_PATIENTS = [\n"_s;
    for (qsizetype i = 0; i < patients.size(); ++i) {
        const DiscPatient &p = patients.at(i);
        const QStringList cells = cellsOf(p);
        data += u"{\"p\":%1"_s.arg(jsonString(u"IHE_PDI/"_s + patientPageName(int(i))));
        for (qsizetype c = 0; c < cells.size(); ++c)
            data += u",\"%1\":%2"_s.arg(QString::fromUtf16(listColumns[c].key), jsonString(cells.at(c)));
        // The sort key of the date column: fixed-width digits from year to second, so comparing
        // two as numbers puts them in time order. It keeps the seconds the shown date drops, and
        // is empty without a date.
        data += u",\"k\":%1"_s.arg(
            jsonString(p.examined.isValid() ? p.examined.toString(u"yyyyMMddHHmmss"_s) : QString()));
        // These texts are searched but have no list cell of their own, except the department. Each
        // record ends in a comma, the last one too, which a JavaScript array literal allows.
        data += u",\"x\":[%1,%2,%3,%4,%5,%6]},\n"_s.arg(
            jsonString(p.numbers.join(u' ')), jsonString(p.doctors.join(u' ')), jsonString(p.department),
            jsonString(p.part), jsonString(p.findings), jsonString(p.conclusion));
    }
    return data + u"];\n"_s;
}

} // namespace zedirezov::disc
