// libFuzzer target: the input (UTF-8) is a memo's text. Its delimited
// expressions are found, parsed and evaluated against fixed values, and the
// whole input is parsed as one expression too. Errors come back as texts;
// a crash, a sanitizer report or a hang stops the run.

#include "report/expression/expression.h"

#include <QDateTime>

#include <cstdint>

using namespace zedirezov::report;

namespace {

class FixedValues : public ExpressionContext
{
public:
    std::optional<QVariant> field(const QString &dataSet, const QString &name) const override
    {
        if (dataSet.compare(QLatin1StringView("db"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        if (name == QLatin1StringView("age"))
            return 37;
        if (name == QLatin1StringView("checkdate"))
            return QDateTime(QDate(2019, 3, 7), QTime(10, 30));
        if (name == QLatin1StringView("empty"))
            return QVariant();
        return QStringLiteral("张三 12.5");
    }
    std::optional<QVariant> variable(const QString &name) const override
    {
        if (name.compare(QLatin1StringView("Hospital"), Qt::CaseInsensitive) == 0)
            return QStringLiteral("'人民医院'");
        return std::nullopt;
    }
    QVariant systemValue(SystemValue which) const override
    {
        switch (which) {
        case SystemValue::Date:
        case SystemValue::Time:
        case SystemValue::Now: return QDateTime(QDate(2019, 3, 7), QTime(10, 30));
        default: return 1;
        }
    }
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString text = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const FixedValues values;
    expandText(text, values);
    expandText(text, values, ExpressionDelimiters::parse(QStringLiteral("<%,%>")));
    const Expression whole = Expression::parse(text);
    QString error;
    whole.evaluate(values, &error);
    whole.uses(SystemValue::TotalPagesHash);
    return 0;
}
