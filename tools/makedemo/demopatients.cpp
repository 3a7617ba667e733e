/*
 * Builds, in memory, a fixed set of demo patients and the matching column definitions.
 * demoPatients() walks a constant table of people, numbers them from 1 and lets rowFor() derive
 * most other values from that id by remainders, so each run yields the same data. Rows and column
 * definitions both take their order from columnNames(), which fixes where a column stands.
 * applySpecials() runs last for each patient and overwrites what the general pattern produced, so
 * its cases depend on the ids that table order gives.
 */
#include "demopatients.h"

#include <QDateTime>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zedirezov::demo {

namespace {

using jetwriter::ColumnType;

// A name's position here is its index in a row. The name column must stay at index 2, because
// writePatientFolder() reads it by number, and applySpecials() leaves indexes 0 to 2 alone for
// patient 30. RowBuilder reserves exactly 50 values, so its size must change together with this
// list.
const QStringList &columnNames()
{
    static const QStringList names{u"id"_s,
                                   u"csid"_s,
                                   u"name"_s,
                                   u"sex"_s,
                                   u"age"_s,
                                   u"ageunit"_s,
                                   u"songjianpart"_s,
                                   u"patientsource"_s,
                                   u"bednum"_s,
                                   u"zhuyuannum"_s,
                                   u"menzhennum"_s,
                                   u"shenqingdoc"_s,
                                   u"linchuanzhenduan"_s,
                                   u"jianchadoc"_s,
                                   u"baogaodoc"_s,
                                   u"shenhedoc"_s,
                                   u"jinchasuojian"_s,
                                   u"jianchajielun"_s,
                                   u"jianyi"_s,
                                   u"yinyangxing"_s,
                                   u"shebeixinghao"_s,
                                   u"baogaoriqi"_s,
                                   u"baogaoshijian"_s,
                                   u"jianchapart"_s,
                                   u"partnum"_s,
                                   u"suifang"_s,
                                   u"money"_s,
                                   u"imageY"_s,
                                   u"imagepath"_s,
                                   u"imagenum"_s,
                                   u"cdrw"_s,
                                   u"cdno"_s,
                                   u"rep_format"_s,
                                   u"lock"_s,
                                   u"dizhi"_s,
                                   u"telnum"_s,
                                   u"hunfou"_s,
                                   u"yunci"_s,
                                   u"canci"_s,
                                   u"shebalhao"_s,
                                   u"PatientHISnum"_s,
                                   u"minzu"_s,
                                   u"jianchazhuangtai"_s,
                                   u"yunqiz"_s,
                                   u"yunqit"_s,
                                   u"liushuihao"_s,
                                   u"yuejingmoqi"_s,
                                   u"fuzhuzhenduan"_s,
                                   u"WorkRoomName"_s,
                                   u"DOCuser"_s};
    return names;
}

struct Exam
{
    QString part, findings, conclusion, advice;
};

// Person::exam picks an entry by position, from 0 to 7, so inserting one in the middle would give
// patients other findings. Index 2 must remain the obstetric entry, since rowFor() tests for that
// number before it fills yuejingmoqi.
const QList<Exam> &exams()
{
    static const QList<Exam> list{
        {u"腹部"_s,
         u"肝脏：形态大小正常，包膜光滑，实质回声均匀，肝内管道结构清晰。\r\n胆囊：大小正常，壁光滑，腔内未见明显异常回声。\r\n胰腺：形态大小正常，回声均匀。\r\n脾脏：厚径正常，实质回声均匀。"_s,
         u"肝、胆、胰、脾未见明显异常。"_s, u"定期复查"_s},
        {u"子宫附件"_s,
         u"子宫前位，大小约 52×41×38mm，形态规则，肌层回声均匀。\r\n内膜厚约 8mm，居中。\r\n双侧卵巢大小正常，未见明显异常回声。"_s,
         u"子宫及双附件未见明显异常。"_s, u"不适随诊"_s},
        {u"产科"_s,
         u"宫内可见一胎儿，胎头位于下方。\r\n双顶径 86mm，股骨长 67mm，胎心率 142次/分，律齐。\r\n胎盘位于子宫前壁，成熟度Ⅱ级。\r\n羊水最大深度 52mm。"_s,
         u"宫内单活胎，头位，\r\n超声孕周约 34周+3天。"_s, u"定期产检"_s},
        {u"甲状腺"_s,
         u"甲状腺左叶大小正常，右叶可见一低回声结节，大小约 6×5mm，边界清，形态规则。\r\nCDFI：结节内未见明显血流信号。\r\n双侧颈部未见明显肿大淋巴结。"_s,
         u"甲状腺右叶低回声结节\r\n（TI-RADS 3类）。"_s, u"三个月后复查"_s},
        {u"乳腺"_s,
         u"双侧乳腺腺体层厚度正常，结构清晰。\r\n左乳 2点钟方向可见一低回声区，大小约 9×6mm，边界清。\r\n双侧腋窝未见肿大淋巴结。"_s,
         u"左乳低回声结节（BI-RADS 3类）。"_s, u"半年后复查"_s},
        {u"心脏"_s,
         u"各房室腔大小正常，室间隔及左室后壁厚度正常，运动协调。\r\n各瓣膜形态及启闭未见异常。\r\nCDFI：二尖瓣口可见少量反流信号。\r\nEF 64%。"_s,
         u"二尖瓣少量反流，\r\n左室收缩功能正常。"_s, QString()},
        {u"泌尿系"_s,
         u"双肾大小形态正常，皮髓质分界清晰。\r\n右肾下盏可见一强回声，大小约 4mm，后伴声影。\r\n膀胱充盈良好，壁光滑。\r\n前列腺大小正常。"_s,
         u"右肾结石。"_s, u"多饮水，泌尿外科随诊"_s},
        {u"颈部血管"_s,
         u"双侧颈总动脉内中膜增厚，左侧约 1.1mm。\r\n左侧颈动脉分叉处可见一低回声斑块，大小约 8×2mm。\r\n双侧椎动脉血流通畅。"_s,
         u"左侧颈动脉粥样硬化斑块形成。"_s, u"神经内科随诊"_s},
    };
    return list;
}

struct Person
{
    const char16_t *name;
    const char16_t *sex;
    // A bare number that means nothing without `unit`, which may be years, months or days.
    int age;
    const char16_t *unit;
    int exam;
};

// name, sex, age, unit, exam: one line per patient, in id order
const Person people[] = {
    {u"王芳", u"女", 35, u"岁", 1},   {u"李娜", u"女", 28, u"岁", 2},   {u"张伟", u"男", 62, u"岁", 0},
    {u"刘洋", u"男", 45, u"岁", 6},   {u"陈静", u"女", 51, u"岁", 4},   {u"杨秀英", u"女", 67, u"岁", 5},
    {u"黄磊", u"男", 38, u"岁", 0},   {u"赵敏", u"女", 31, u"岁", 2},   {u"吴桂兰", u"女", 72, u"岁", 7},
    {u"周杰", u"男", 8, u"月", 0},    {u"徐丽", u"女", 26, u"岁", 1},   {u"孙强", u"男", 55, u"岁", 3},
    {u"马玉兰", u"女", 44, u"岁", 3}, {u"朱涛", u"男", 19, u"岁", 6},   {u"胡艳", u"女", 33, u"岁", 2},
    {u"郭鹏", u"男", 60, u"岁", 7},   {u"何娟", u"女", 41, u"岁", 4},   {u"高明", u"男", 50, u"岁", 5},
    {u"林小红", u"女", 29, u"岁", 1}, {u"罗建华", u"男", 66, u"岁", 0}, {u"郑欣怡", u"女", 12, u"天", 5},
    {u"梁浩然", u"男", 6, u"岁", 0},  {u"谢子涵", u"女", 24, u"岁", 2}, {u"宋玉梅", u"女", 58, u"岁", 3},
    {u"唐建军", u"男", 47, u"岁", 6}, {u"许晓东", u"男", 36, u"岁", 7}, {u"韩雪", u"女", 30, u"岁", 4},
    {u"冯丽娟", u"女", 39, u"岁", 1}, {u"邓超", u"男", 42, u"岁", 0},   {u"曹秀兰", u"女", 63, u"岁", 3},
    {u"彭刚", u"男", 53, u"岁", 5},   {u"曾燕", u"女", 27, u"岁", 2},   {u"肖宁", u"男", 34, u"岁", 6},
    {u"田淑珍", u"女", 70, u"岁", 7}, {u"董海波", u"男", 48, u"岁", 0}, {u"袁萍", u"女", 37, u"岁", 4},
};

// Chosen by id remainder. One lookup in rowFor() uses a literal 4 instead of the list's size, so
// it relies on there being four names.
const QStringList doctors{u"张建国"_s, u"李明"_s, u"王秀英"_s, u"陈志刚"_s};
const QStringList devices{u"GE LOGIQ E9"_s, u"Philips EPIQ 7"_s, u"Mindray DC-8"_s};
const QStringList departments{u"妇产科"_s, u"消化内科"_s, u"心内科"_s, u"外科"_s, u"体检中心"_s, u"儿科"_s};

// Cycles through a4p1 to a4p6, then b5p1 to b5p6: id 1 gives k = 0 and a4p1.fr3, id 8 gives k = 7
// and b5p2.fr3. Ids 6, 18 and 30 all fall on k = 5, but 18 is diverted here and 30 loses its value
// in applySpecials(), so patient 6 alone keeps a4p6.fr3 in use.
QString templateFor(int id)
{
    if (id == 18)
        return u"a4p9.fr3"_s; // a template the report does not know
    if (id == 19)
        return QString(u""_s);
    // the twelve known names, each used at least once
    const int k = (id - 1) % 12;
    return (k < 6 ? u"a4p%1.fr3"_s : u"b5p%1.fr3"_s).arg(k % 6 + 1);
}

// Fills a row by column name instead of position. Columns that are not set stay invalid QVariants,
// which is how suifang, imagenum and the unused admission numbers end up without a value.
class RowBuilder
{
public:
    RowBuilder() : m_row(50) {}
    // The name must be spelled exactly as in columnNames(), letter case included: indexOf() gives
    // -1 for anything else, which is no valid index. Returning the builder allows calls to be
    // chained.
    RowBuilder &set(const QString &column, const QVariant &value)
    {
        m_row[columnNames().indexOf(column)] = value;
        return *this;
    }
    QVariantList row() const { return m_row; }

private:
    QVariantList m_row;
};

// Derives a whole row from the id and the person. Different divisors (3, 4, 5, 9 and so on) make
// the traits vary independently of each other across the patients. `p.exam` must be a valid index
// into exams().
QVariantList rowFor(int id, const Person &p, const QString &imagePath)
{
    const Exam &exam = exams()[p.exam];
    const bool female = QStringView(p.sex) == u"女";
    const bool inpatient = id % 3 == 0;
    const QString doctor = doctors[id % doctors.size()];
    // Patient 1 gets 4 March at 08:18:17, patient 36 gets 16 March at 16:03:12. QTime::addSecs()
    // wraps at midnight without moving the date, which the offset of 797 seconds per id would
    // first reach at id 72.
    const QDateTime when(QDate(2024, 3, 4).addDays(id / 3), QTime(8, 5).addSecs(id * 797));
    RowBuilder b;
    // csid is the same number as the folder name built in demoPatients(), here stored as a double
    // to suit its column type.
    b.set(u"id"_s, id).set(u"csid"_s, 20240000.0 + id).set(u"name"_s, QString::fromUtf16(p.name));
    b.set(u"sex"_s, QString::fromUtf16(p.sex)).set(u"age"_s, QString::number(p.age));
    b.set(u"ageunit"_s, QString::fromUtf16(p.unit)).set(u"songjianpart"_s, departments[id % departments.size()]);
    b.set(u"patientsource"_s, inpatient ? u"住院"_s : u"门诊"_s);
    // A row carries either a bed and an admission number or an outpatient number; the other group
    // stays null. Patient 3 gets bed 4 and ZY778803, patient 4 gets MZ100204.
    if (inpatient)
        b.set(u"bednum"_s, u"%1床"_s.arg(id % 40 + 1)).set(u"zhuyuannum"_s, u"ZY%1"_s.arg(778800 + id));
    else
        b.set(u"menzhennum"_s, u"MZ%1"_s.arg(100200 + id));
    b.set(u"shenqingdoc"_s, doctors[(id + 1) % doctors.size()] + u"医生"_s);
    b.set(u"linchuanzhenduan"_s, id % 4 ? exam.part + u"检查"_s : u"体检"_s);
    // The offset of 2 among four names keeps shenhedoc different from the doctor in the two
    // columns before it.
    b.set(u"jianchadoc"_s, doctor).set(u"baogaodoc"_s, doctor).set(u"shenhedoc"_s, doctors[(id + 2) % 4]);
    b.set(u"jinchasuojian"_s, exam.findings).set(u"jianchajielun"_s, exam.conclusion);
    b.set(u"jianyi"_s, exam.advice).set(u"yinyangxing"_s, id % 5 ? u"阴性"_s : u"阳性"_s);
    b.set(u"shebeixinghao"_s, devices[id % devices.size()]);
    b.set(u"baogaoriqi"_s, when).set(u"baogaoshijian"_s, when.time().toString(u"HH:mm:ss"_s));
    b.set(u"jianchapart"_s, exam.part).set(u"partnum"_s, u"1"_s);
    // The remainder keeps the amount between 40 and 120: exam 7 gives 40 + 20 * 2 = 80.
    b.set(u"money"_s, QString::number(40 + 20 * (p.exam % 5))).set(u"imageY"_s, u"1"_s);
    b.set(u"imagepath"_s, imagePath).set(u"rep_format"_s, templateFor(id));
    b.set(u"cdrw"_s, u"0"_s).set(u"cdno"_s, u"CD2024-03"_s).set(u"lock"_s, u"1"_s);
    // The number added to the telephone prefix runs from 1037 to 2332 for ids 1 to 36, so it keeps
    // four digits and the total length stays constant.
    b.set(u"dizhi"_s, u"江宁市建设路%1号"_s.arg(id * 7)).set(u"telnum"_s, u"1390551%1"_s.arg(1000 + id * 37));
    // Only the number is compared, not the unit. The two patients whose age is in months or days
    // have 8 and 12, so they still fall below 22.
    b.set(u"hunfou"_s, p.age >= 22 ? u"已婚"_s : u"未婚"_s).set(u"minzu"_s, id % 9 ? u"汉族"_s : u"回族"_s);
    if (female && p.age >= 22 && QStringView(p.unit) == u"岁")
        b.set(u"yunci"_s, QString::number(id % 3 + 1)).set(u"canci"_s, QString::number(id % 2 + 1));
    // The day lies between 10 and 27, so it has two digits and exists in July without padding: id
    // 2 gives 2023-07-12.
    if (female && p.exam == 2)
        b.set(u"yuejingmoqi"_s, u"2023-07-%1"_s.arg(10 + id % 18));
    b.set(u"shebalhao"_s, u"3201%1"_s.arg(880000 + id)).set(u"PatientHISnum"_s, u"HIS%1"_s.arg(5000 + id));
    b.set(u"jianchazhuangtai"_s, u"已审核"_s).set(u"liushuihao"_s, QString::number(240300 + id));
    b.set(u"WorkRoomName"_s, u"B超%1室"_s.arg(id % 3 + 1)).set(u"DOCuser"_s, u"user%1"_s.arg(id % 4));
    return b.row();
}

// Returns a reference into the row, so callers can assign through it. As with RowBuilder::set(),
// the name must exist in columnNames(), and the reference must not outlive the row.
QVariant &column(QVariantList &row, const char16_t *name)
{
    return row[columnNames().indexOf(QStringView(name))];
}

// What makes single patients special (tools/makedemo/README.md lists them).
void applySpecials(int id, DemoPatient &d)
{
    QVariantList &r = d.row;
    // Read before the switch, while the row still holds the date from rowFor(); a case may replace
    // it afterwards.
    const QDateTime when = column(r, u"baogaoriqi").toDateTime();
    switch (id) {
    case 1:
        d.stills = {u"c1.jpg"_s, u"c2.jpg"_s, u"c3.jpg"_s, u"c4.jpg"_s, u"c5.jpg"_s, u"c6.jpg"_s};
        d.clips = {u"clip1.avi"_s};
        break;
    case 2:
        d.otherFiles = {u"d1.jpg"_s};
        // Keeps house number 14, which rowFor() computed as 2 * 7, and adds a second line to the
        // address.
        column(r, u"dizhi") = u"江宁市建设路14号\r\n幸福小区3栋2单元501室"_s;
        break;
    case 3:
        d.stills = {u"c1.jpg"_s, u"c2.jpg"_s, u"C3.JPG"_s};
        d.clips = {u"CLIP2.AVI"_s};
        // This column is a Memo in patientColumns(), so the repeated text is not bound by the
        // width of a Text column.
        column(r, u"jinchasuojian") = column(r, u"jinchasuojian").toString().repeated(40); // a long text
        break;
    case 5:
    case 12:
    case 25:
        d.stills.clear(); // no stills, only report pictures
        break;
    case 6:
    case 13:
    case 27:
        // baogaoshijian is left alone, so the time of day survives there: patient 6 has midnight
        // in the date column but 09:24:42 in the text column.
        column(r, u"baogaoriqi") = QDateTime(when.date(), QTime(0, 0)); // the date alone
        break;
    case 7: d.stills = {u"C1.JPG"_s, u"C2.JPG"_s, u"C3.JPG"_s}; break;
    // Deliberately not in alphabetical order; writePatientFolder() writes the clips in the order
    // listed.
    case 8: d.clips = {u"b.avi"_s, u"a.avi"_s}; break;
    case 9:
        d.stills = {u"c1.jpg"_s, u"c2.jpg"_s, u"c3.jpg"_s};
        // Must equal an entry of `stills` exactly, since the writer compares the two names with
        // ==.
        d.damagedStill = u"c2.jpg"_s;
        break;
    case 10: d.reportPictures = 2; break;
    case 14:
        column(r, u"imagepath") = QString(u""_s);
        // An empty folder name makes makeDemo() skip the patient's pictures, although `stills`
        // still lists the default names.
        d.folder.clear();
        break;
    case 15:
        d.folder.clear(); // the stored path names a folder the disc does not hold
        break;
    case 22:
        column(r, u"baogaoriqi") = QVariant();
        column(r, u"baogaoshijian") = QString(u""_s);
        break;
    // Keeps id, csid and name (indexes 0 to 2) as well as imagepath and baogaoriqi. Of the rest,
    // odd indexes become null and even ones receive a string value, so both kinds of blank occur
    // in one row.
    case 30:
        // a row whose columns are nearly all empty
        for (int k = 3; k < r.size(); ++k)
            if (k != columnNames().indexOf(u"imagepath"_s) && k != columnNames().indexOf(u"baogaoriqi"_s))
                r[k] = k % 2 ? QVariant() : QVariant(QString(u""_s));
        // Needed after the loop because rep_format has the even index 32 and was therefore given a
        // string there.
        column(r, u"rep_format") = QVariant(); // NULL: the report cannot name its template
        break;
    default: break;
    }
}

} // namespace

// Follows columnNames(), so definition n describes value n of each row. Names missing from `typed`
// become Text, with a width of 255 if listed in `wide` and 50 otherwise; a new column that holds
// long text or a number needs an entry in one of the two.
QList<jetwriter::Column> patientColumns()
{
    static const QHash<QString, ColumnType> typed{{u"id"_s, ColumnType::LongInteger},
                                                  {u"csid"_s, ColumnType::Double},
                                                  {u"baogaoriqi"_s, ColumnType::DateTime},
                                                  {u"jinchasuojian"_s, ColumnType::Memo},
                                                  {u"jianchajielun"_s, ColumnType::Memo}};
    static const QStringList wide{u"linchuanzhenduan"_s, u"jianyi"_s, u"suifang"_s,
                                  u"imagepath"_s,        u"dizhi"_s,  u"fuzhuzhenduan"_s};
    QList<jetwriter::Column> columns;
    for (const QString &name : columnNames())
        columns.append({name, typed.value(name, ColumnType::Text), wide.contains(name) ? 255 : 50});
    return columns;
}

// The id is the person's position in the table plus one. Inserting a person earlier would shift
// the later ids and move the special cases to other patients.
QList<DemoPatient> demoPatients()
{
    QList<DemoPatient> patients;
    int id = 0;
    for (const Person &p : people) {
        ++id;
        DemoPatient d;
        d.folder = QString::number(20240000 + id);
        d.row = rowFor(id, p, QString::fromUtf16(StoredImagesRoot) + d.folder);
        // Gives one to four stills: id 4 gets only c1.jpg, id 3 would get c1.jpg to c4.jpg before
        // its special case replaces them.
        for (int k = 1; k <= 1 + id % 4; ++k)
            d.stills.append(u"c%1.jpg"_s.arg(k));
        // Must come after the row, folder and stills are filled, because it edits or clears them.
        applySpecials(id, d);
        patients.append(d);
    }
    return patients;
}

} // namespace zedirezov::demo
