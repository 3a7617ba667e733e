/*
 * Supplies the fixed table that pairs each grid column's database field with its title, width and
 * cell alignment.
 */
#include "data/query/gridcolumns.h"

using namespace Qt::Literals::StringLiterals;

namespace zedirezov::data {

const QList<GridColumn> &gridColumns()
{
    // Built at the first call and kept until the program ends, so callers may hold the returned
    // reference. The order of the entries is the order of the columns; the cells of csid are
    // right-aligned, the others centred.
    static const QList<GridColumn> columns = {
        {u"csid"_s, u"超声号"_s, 146, Qt::AlignRight},
        {u"name"_s, u"姓名"_s, 50, Qt::AlignHCenter},
        {u"sex"_s, u"性别"_s, 32, Qt::AlignHCenter},
        {u"age"_s, u"年龄"_s, 35, Qt::AlignHCenter},
        {u"ageunit"_s, u"单位"_s, 50, Qt::AlignHCenter},
        {u"songjianpart"_s, u"送检部位"_s, 50, Qt::AlignHCenter},
        {u"patientsource"_s, u"病人来源"_s, 50, Qt::AlignHCenter},
        {u"bednum"_s, u"床号"_s, 50, Qt::AlignHCenter},
        {u"zhuyuannum"_s, u"住院号"_s, 50, Qt::AlignHCenter},
        {u"menzhennum"_s, u"门诊号"_s, 50, Qt::AlignHCenter},
        {u"shenqingdoc"_s, u"申请医师"_s, 52, Qt::AlignHCenter},
        // This column has no title of its own: the grid shows the column's name.
        {u"jianchadoc"_s, u"jianchadoc"_s, 50, Qt::AlignHCenter},
        {u"money"_s, u"收费"_s, 50, Qt::AlignHCenter},
    };
    return columns;
}

} // namespace zedirezov::data
