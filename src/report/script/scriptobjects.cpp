/*
 * Lets script values read and change the elements of a report template. ObjectModel::named() turns
 * a name into an ObjectRef wrapped in a QVariant; get(), set() and call() take that reference
 * back, choose the element type by its kind, and work directly on the template. The references
 * hold plain pointers, so they are usable only while the element exists. Property and constant
 * names must arrive in lower case, and an empty optional or false means the name is not known
 * here. Colours, alignments and style sets cross the border as integers.
 */
#include "scriptobjects_p.h"

#include "report/expression/expressionvalues.h"
#include "report/template/reporttemplate.h"

#include <QColor>
#include <QHash>

using namespace Qt::StringLiterals;

namespace zedirezov::report::script {

namespace {

// Both lie outside the 24-bit colour range and must be compared before masking: cut to 24 bits,
// clNone would become white (0xFFFFFF) and clDefault black (0).
constexpr qint64 clNone = 0x1FFFFFFF;
constexpr qint64 clDefault = 0x20000000;

// One default-constructed set of formats serves all conversions in this code, so they do not
// depend on formats held elsewhere.
const RegionalFormats &plain()
{
    static const RegionalFormats regional;
    return regional;
}

double number(const QVariant &v)
{
    return detail::toNumber(v, plain());
}

qint64 integer(const QVariant &v)
{
    return detail::toInteger(v, plain());
}

// The numbers are those of the haLeft ... haBlock constants below; an unknown number means left.
HAlign hAlignFrom(qint64 v)
{
    switch (v) {
    case 1: return HAlign::Right;
    case 2: return HAlign::Center;
    case 3: return HAlign::Block;
    default: return HAlign::Left;
    }
}

qint64 hAlignTo(HAlign a)
{
    switch (a) {
    case HAlign::Right: return 1;
    case HAlign::Center: return 2;
    case HAlign::Block: return 3;
    case HAlign::Left: break;
    }
    return 0;
}

QVariant realValue(double v)
{
    return QVariant(v);
}

// The rectangle's parts, shared by objects and bands.
std::optional<QVariant> getRect(const QRectF &r, const QString &lower)
{
    if (lower == u"left")
        return realValue(r.left());
    if (lower == u"top")
        return realValue(r.top());
    if (lower == u"width")
        return realValue(r.width());
    if (lower == u"height")
        return realValue(r.height());
    return std::nullopt;
}

// Moving left or top keeps the size, and setting width or height keeps the left or top edge. A
// height of -5 is stored as 0. An unknown name leaves the rectangle alone and returns false.
bool setRect(QRectF &r, const QString &lower, const QVariant &value)
{
    const double v = number(value);
    if (lower == u"left")
        r.moveLeft(v);
    else if (lower == u"top")
        r.moveTop(v);
    else if (lower == u"width")
        r.setWidth(v);
    else if (lower == u"height")
        r.setHeight(qMax(0.0, v));
    else
        return false;
    return true;
}

QHash<QString, QVariant> makeConstants()
{
    QHash<QString, QVariant> c;
    // Values are in BGR order with red in the lowest byte, hence red is 0x0000FF and blue
    // 0xFF0000.
    const std::pair<const char *, qint64> colors[] = {
        {"black", 0x000000},   {"maroon", 0x000080}, {"green", 0x008000},   {"olive", 0x008080},
        {"navy", 0x800000},    {"purple", 0x800080}, {"teal", 0x808000},    {"gray", 0x808080},
        {"grey", 0x808080},    {"silver", 0xC0C0C0}, {"red", 0x0000FF},     {"lime", 0x00FF00},
        {"yellow", 0x00FFFF},  {"blue", 0xFF0000},   {"fuchsia", 0xFF00FF}, {"aqua", 0xFFFF00},
        {"white", 0xFFFFFF},   {"ltgray", 0xC0C0C0}, {"dkgray", 0x808080},  {"moneygreen", 0xC0DCC0},
        {"skyblue", 0xF0CAA6}, {"cream", 0xF0FBFF},  {"medgray", 0xA4A0A0}, {"orange", 0x00A5FF}};
    for (const auto &[name, value] : colors) {
        c.insert(u"cl"_s + QLatin1StringView(name), QVariant(value));
        c.insert(u"cla"_s + QLatin1StringView(name), QVariant(value)); // the alpha colours of newer designers
    }
    c.insert(u"clnone"_s, QVariant(clNone));
    c.insert(u"cldefault"_s, QVariant(clDefault));
    // The fs and ft values are single bits, made to be combined: fsBold with fsUnderline is 5. The
    // ha, va and mr values are plain choices.
    const std::pair<const char *, qint64> numbers[] = {
        {"fsbold", 1}, {"fsitalic", 2}, {"fsunderline", 4}, {"fsstrikeout", 8}, {"ftleft", 1},   {"ftright", 2},
        {"fttop", 4},  {"ftbottom", 8}, {"haleft", 0},      {"haright", 1},     {"hacenter", 2}, {"hablock", 3},
        {"vatop", 0},  {"vabottom", 1}, {"vacenter", 2},    {"mrnone", 0},      {"mrok", 1},     {"mrcancel", 2}};
    for (const auto &[name, value] : numbers)
        c.insert(QString::fromLatin1(name), QVariant(value));
    c.insert(u"true"_s, QVariant(true));
    c.insert(u"false"_s, QVariant(false));
    // Both are an invalid QVariant stored under a key, so namedConstant() returns a filled
    // optional for them, unlike for an unknown name.
    c.insert(u"nil"_s, QVariant());
    c.insert(u"null"_s, QVariant());
    c.insert(u"crlf"_s, QVariant(u"\r\n"_s));
    return c;
}

} // namespace

// The type has to match exactly before the cast. The pointer leads into the QVariant's own
// storage, so it must not outlive or be kept across a change of that value.
const ObjectRef *objectOf(const QVariant &value)
{
    if (value.metaType() != QMetaType::fromType<ObjectRef>())
        return nullptr;
    return static_cast<const ObjectRef *>(value.constData());
}

QVariant objectValue(const ObjectRef &ref)
{
    return QVariant::fromValue(ref);
}

// Members are joined with OR, so a repeated one changes nothing: [fsBold, fsItalic, fsBold] gives
// 3. An empty list gives 0.
qint64 setBits(const QVariant &value)
{
    if (value.typeId() != QMetaType::QVariantList)
        return integer(value);
    qint64 bits = 0;
    for (const QVariant &item : value.toList())
        bits |= integer(item);
    return bits;
}

QColor colorFromScript(qint64 value)
{
    if (value == clNone || value == clDefault)
        return QColor();
    // For orange, 0x00A5FF, this yields red 255, green 165 and blue 0. Bits above the lower 24 are
    // dropped.
    const quint32 bgr = quint32(value) & 0xFFFFFF;
    return QColor(int(bgr & 0xFF), int((bgr >> 8) & 0xFF), int((bgr >> 16) & 0xFF));
}

// Not a full inverse: clDefault became an invalid colour on the way in and reads back as clNone.
// Partial transparency is lost too.
qint64 colorToScript(const QColor &color)
{
    if (!color.isValid() || color.alpha() == 0)
        return clNone;
    return qint64(color.red()) | (qint64(color.green()) << 8) | (qint64(color.blue()) << 16);
}

std::optional<QVariant> namedConstant(const QString &lower)
{
    static const QHash<QString, QVariant> constants = makeConstants();
    const auto it = constants.constFind(lower);
    return it == constants.cend() ? std::nullopt : std::optional<QVariant>(*it);
}

// The data set names are copied now, so entries added to the report later are not found. The
// report itself is only referenced and must outlive the model.
ObjectModel::ObjectModel(ReportTemplate &report) : m_report(report), m_dataSets(report.dataComponents)
{
    for (const DataSetEntry &d : std::as_const(report.dataSets))
        m_dataSets << d.component << d.name;
}

// The first match wins, in the order object, band, page, data set, so an object hides a page of
// the same name.
std::optional<QVariant> ObjectModel::named(const QString &name) const
{
    if (ReportObject *o = m_report.findObject(name))
        return objectValue({ObjectRef::Kind::Object, ObjectRef::Part::Whole, o});
    if (Band *b = m_report.findBand(name))
        return objectValue({ObjectRef::Kind::Band, ObjectRef::Part::Whole, b});
    for (const auto &page : m_report.pages) {
        if (page->name.compare(name, Qt::CaseInsensitive) == 0)
            return objectValue({ObjectRef::Kind::Page, ObjectRef::Part::Whole, page.get()});
    }
    for (const QString &d : m_dataSets) {
        // Empty entries are skipped, or an empty name would match them. The target stays null,
        // which holds because nothing in this model dereferences it for this kind.
        if (!d.isEmpty() && d.compare(name, Qt::CaseInsensitive) == 0)
            return objectValue({ObjectRef::Kind::DataSet, ObjectRef::Part::Whole, nullptr});
    }
    return std::nullopt;
}

// A part is added as a suffix, as in "Memo1.Font". Data sets and sinks have no base name and yield
// an empty one.
QString ObjectModel::nameOf(const ObjectRef &ref) const
{
    QString base;
    switch (ref.kind) {
    case ObjectRef::Kind::Object: base = static_cast<ReportObject *>(ref.target)->name; break;
    case ObjectRef::Kind::Band: base = static_cast<Band *>(ref.target)->name; break;
    case ObjectRef::Kind::Page: base = static_cast<TemplatePage *>(ref.target)->name; break;
    case ObjectRef::Kind::Report: base = u"Report"_s; break;
    case ObjectRef::Kind::Engine: base = u"Engine"_s; break;
    case ObjectRef::Kind::DataSet:
    case ObjectRef::Kind::Sink: break;
    }
    switch (ref.part) {
    case ObjectRef::Part::Font: return base + u".Font"_s;
    case ObjectRef::Part::Frame: return base + u".Frame"_s;
    case ObjectRef::Part::Memo: return base + u".Memo"_s;
    case ObjectRef::Part::Variables: return base + u".Variables"_s;
    case ObjectRef::Part::Whole: break;
    }
    return base;
}

// The target is untyped, so the cast is right only if kind and target were set together, as
// named() does. The part matters for objects alone; the kinds not listed have no properties here.
std::optional<QVariant> ObjectModel::get(const ObjectRef &ref, const QString &lower) const
{
    switch (ref.kind) {
    case ObjectRef::Kind::Object: return getObject(*static_cast<ReportObject *>(ref.target), ref.part, lower);
    case ObjectRef::Kind::Band: return getBand(*static_cast<Band *>(ref.target), lower);
    case ObjectRef::Kind::Page: {
        const TemplatePage &p = *static_cast<TemplatePage *>(ref.target);
        if (lower == u"visible")
            return QVariant(p.visible);
        if (lower == u"name")
            return QVariant(p.name);
        return std::nullopt;
    }
    default: return std::nullopt;
    }
}

// Const covers only the model: the template behind the reference does change. Names can be read
// through get() but not set.
bool ObjectModel::set(const ObjectRef &ref, const QString &lower, const QVariant &value) const
{
    switch (ref.kind) {
    case ObjectRef::Kind::Object: return setObject(*static_cast<ReportObject *>(ref.target), ref.part, lower, value);
    case ObjectRef::Kind::Band: return setBand(*static_cast<Band *>(ref.target), lower, value);
    case ObjectRef::Kind::Page:
        if (lower != u"visible")
            return false;
        static_cast<TemplatePage *>(ref.target)->visible = detail::toTruth(value);
        return true;
    default: return false;
    }
}

std::optional<QVariant> ObjectModel::getObject(ReportObject &o, ObjectRef::Part part, const QString &lower) const
{
    // Leads to the same object under another part, so Memo1.Font.Color takes two get() calls: the
    // first returns this reference, the second reads the colour.
    auto sub = [&](ObjectRef::Part p) { return objectValue({ObjectRef::Kind::Object, p, &o}); };
    switch (part) {
    case ObjectRef::Part::Font:
        if (lower == u"color")
            return QVariant(colorToScript(o.fontColor));
        if (lower == u"style")
            return QVariant(qint64((o.font.bold() ? 1 : 0) | (o.font.italic() ? 2 : 0) | (o.font.underline() ? 4 : 0)
                                   | (o.font.strikeOut() ? 8 : 0)));
        // Font size is in points for the script and in pixels in the template, at 96 pixels to 72
        // points: 16 px reads as 12. Rounding survives a round trip for 10 pt, stored as 13 px:
        // 9.75 rounds back to 10.
        if (lower == u"size")
            return QVariant(qint64(qRound(o.font.pixelSize() * 72.0 / 96.0)));
        if (lower == u"name")
            return QVariant(o.font.family());
        return std::nullopt;
    case ObjectRef::Part::Frame:
        if (lower == u"typ")
            return QVariant(qint64(o.frame.lines));
        if (lower == u"color")
            return QVariant(colorToScript(o.frame.color));
        if (lower == u"width")
            return QVariant(o.frame.width);
        return std::nullopt;
    case ObjectRef::Part::Memo:
        if (lower == u"text")
            return QVariant(o.text);
        // Splitting an empty text would give one empty line, so it is counted as 0 separately.
        // "a\r\nb" counts as 2.
        if (lower == u"count")
            return QVariant(qint64(o.text.isEmpty() ? 0 : o.text.split(u'\n').size()));
        return std::nullopt;
    default: break;
    }
    if (lower == u"font")
        return sub(ObjectRef::Part::Font);
    if (lower == u"frame")
        return sub(ObjectRef::Part::Frame);
    if (lower == u"memo" || lower == u"lines")
        return sub(ObjectRef::Part::Memo);
    if (lower == u"text")
        return QVariant(o.text);
    if (lower == u"visible")
        return QVariant(o.visible);
    if (lower == u"name")
        return QVariant(o.name);
    if (lower == u"color")
        return QVariant(colorToScript(o.fill));
    if (lower == u"halign")
        return QVariant(hAlignTo(o.hAlign));
    if (lower == u"datafield")
        return QVariant(o.dataField);
    if (lower == u"filelink" || lower == u"printable" || lower == u"tag")
        return QVariant(o.attributes.value(lower == u"filelink"  ? u"FileLink"_s
                                               : lower == u"tag" ? u"Tag"_s
                                                                 : u"Printable"_s));
    return getRect(o.rect, lower);
}

bool ObjectModel::setObject(ReportObject &o, ObjectRef::Part part, const QString &lower, const QVariant &value) const
{
    switch (part) {
    case ObjectRef::Part::Font:
        if (lower == u"color")
            o.fontColor = colorFromScript(integer(value));
        else if (lower == u"style") {
            // The set replaces all four flags: a style missing from it is switched off, and an
            // empty set gives a plain font.
            const qint64 s = setBits(value);
            o.font.setBold(s & 1);
            o.font.setItalic(s & 2);
            o.font.setUnderline(s & 4);
            o.font.setStrikeOut(s & 8);
        } else if (lower == u"size")
            o.font.setPixelSize(qBound(1, qRound(number(value) * 96.0 / 72.0), 1000));
        else if (lower == u"name")
            o.font.setFamily(detail::toText(value, plain()));
        else
            return false;
        // clNone and clDefault give an invalid colour; for text that becomes black, while fill and
        // frame colours keep it.
        if (lower == u"color" && !o.fontColor.isValid())
            o.fontColor = Qt::black;
        return true;
    case ObjectRef::Part::Frame:
        if (lower == u"typ")
            o.frame.lines = int(integer(value) & 15);
        else if (lower == u"color")
            o.frame.color = colorFromScript(integer(value));
        else if (lower == u"width")
            o.frame.width = qBound(0.0, number(value), 100.0);
        else
            return false;
        return true;
    case ObjectRef::Part::Memo:
        if (lower != u"text")
            return false;
        o.setText(detail::toText(value, plain()));
        return true;
    default: break;
    }
    // Printable is kept as the text "True" or "False", so reading it back gives text and not a
    // boolean. Names not matched here are tried as rectangle parts, whose false marks an unknown
    // property.
    if (lower == u"text")
        o.setText(detail::toText(value, plain()));
    else if (lower == u"visible")
        o.visible = detail::toTruth(value);
    else if (lower == u"color")
        o.fill = colorFromScript(integer(value));
    else if (lower == u"halign")
        o.hAlign = hAlignFrom(integer(value));
    else if (lower == u"datafield")
        o.dataField = detail::toText(value, plain());
    else if (lower == u"printable")
        o.attributes.insert(u"Printable"_s, detail::toTruth(value) ? u"True"_s : u"False"_s);
    else if (lower == u"tag")
        o.attributes.insert(u"Tag"_s, detail::toText(value, plain()));
    else
        return setRect(o.rect, lower, value);
    return true;
}

std::optional<QVariant> ObjectModel::getBand(Band &b, const QString &lower) const
{
    if (lower == u"visible")
        return QVariant(b.visible);
    if (lower == u"name")
        return QVariant(b.name);
    if (lower == u"color")
        return QVariant(colorToScript(b.fill));
    return getRect(b.rect, lower);
}

bool ObjectModel::setBand(Band &b, const QString &lower, const QVariant &value) const
{
    if (lower == u"visible")
        b.visible = detail::toTruth(value);
    else if (lower == u"color")
        b.fill = colorFromScript(integer(value));
    else
        return setRect(b.rect, lower, value);
    return true;
}

// A filled optional with an invalid QVariant means the method ran without a result; nullopt means
// an unknown method or a wrong number of arguments.
std::optional<QVariant> ObjectModel::call(const ObjectRef &ref, const QString &lower, const QVariantList &args) const
{
    if (ref.kind != ObjectRef::Kind::Object || ref.part != ObjectRef::Part::Memo)
        return std::nullopt;
    ReportObject &o = *static_cast<ReportObject *>(ref.target);
    if (lower == u"add" && args.size() == 1) {
        const QString line = detail::toText(args.at(0), plain());
        // The separator goes only between lines, so the first Add on an empty memo leaves no blank
        // line on top.
        o.setText(o.text.isEmpty() ? line : o.text + u"\r\n"_s + line);
        return QVariant();
    }
    if (lower == u"clear" && args.isEmpty()) {
        o.setText(QString());
        return QVariant();
    }
    return std::nullopt;
}

} // namespace zedirezov::report::script
