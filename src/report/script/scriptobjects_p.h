#pragma once

// What the script reaches of the template: its objects, bands and pages by name,
// the properties that templates set, and the named constants (clRed, fsBold ...).

#include <QMetaType>
#include <QString>
#include <QVariant>

#include <optional>

namespace zedirezov::report {
class Band;
class ReportObject;
class ReportTemplate;
class TemplatePage;
} // namespace zedirezov::report

namespace zedirezov::report::script {

/// A reference to something of the report, held in a script value.
struct ObjectRef
{
    enum class Kind : quint8 { Object, Band, Page, Report, Engine, DataSet, Sink };
    /// The part of an object a member leads to: Memo1.Font, Memo1.Frame, Memo1.Memo.
    enum class Part : quint8 { Whole, Font, Frame, Memo, Variables };
    Kind kind = Kind::Sink;
    Part part = Part::Whole;
    void *target = nullptr; // ReportObject, Band, TemplatePage; DataSet: its name in the model
    bool operator==(const ObjectRef &o) const { return kind == o.kind && part == o.part && target == o.target; }
};

/// The ObjectRef a value holds, or nullptr.
const ObjectRef *objectOf(const QVariant &value);
QVariant objectValue(const ObjectRef &ref);

/// The template's elements and their properties.
class ObjectModel
{
public:
    explicit ObjectModel(ReportTemplate &report);

    /// An object, band, page or database component of that name; nullopt when none.
    std::optional<QVariant> named(const QString &name) const;
    /// The name an unsupported member is reported under: "Chart1".
    QString nameOf(const ObjectRef &ref) const;

    /// A property's value; nullopt when the property is not one the model knows.
    std::optional<QVariant> get(const ObjectRef &ref, const QString &lower) const;
    /// Sets a property; false when the model does not know it. FileLink is the caller's.
    bool set(const ObjectRef &ref, const QString &lower, const QVariant &value) const;
    /// Calls a method of an object part (Memo.Add, Memo.Clear); nullopt when unknown.
    std::optional<QVariant> call(const ObjectRef &ref, const QString &lower, const QVariantList &args) const;

    ReportTemplate &report() const { return m_report; }

private:
    std::optional<QVariant> getObject(ReportObject &o, ObjectRef::Part part, const QString &lower) const;
    bool setObject(ReportObject &o, ObjectRef::Part part, const QString &lower, const QVariant &value) const;
    std::optional<QVariant> getBand(Band &b, const QString &lower) const;
    bool setBand(Band &b, const QString &lower, const QVariant &value) const;

    ReportTemplate &m_report;
    QStringList m_dataSets;
};

/// The named constants of the script language, by lower-case name.
std::optional<QVariant> namedConstant(const QString &lower);

/// A set of fsBold ... as its bits (the elements are bit values); a number as it is.
qint64 setBits(const QVariant &value);

/// TColor (BGR, clNone) to a colour and back.
QColor colorFromScript(qint64 value);
qint64 colorToScript(const QColor &color);

} // namespace zedirezov::report::script

Q_DECLARE_METATYPE(zedirezov::report::script::ObjectRef)
