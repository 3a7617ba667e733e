#pragma once

#include "report/template/reportpicture.h"

#include <QDateTime>
#include <QImage>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>
#include <optional>

// The viewer's filling of the workstation's report templates: what it puts into a
// loaded template before each band prints. It drives the report engine through its
// public API only, as any host program would.

namespace zedirezov::report {
class DataProvider;
class Preparer;
class ReportTemplate;
} // namespace zedirezov::report

namespace zedirezov::app {

/// The current patient row as the filling reads it. The data layer serves it
/// over the patient query; reading a column the row lacks may throw Failure.
class FillingRow
{
public:
    virtual ~FillingRow() = default;
    /// `baogaoriqi` as a date-time; an invalid value when the column holds none
    /// (it then reads as the zero date-time, 30 December 1899).
    virtual QDateTime reportDate() const = 0;
    virtual QString name() const = 0;         ///< `name` as text
    virtual QString imagePath() const = 0;    ///< `imagepath` as text
    virtual QString templateName() const = 0; ///< `rep_format` as text
};

/// A FillingRow over the report's data set "db".
class DataSetFillingRow : public FillingRow
{
public:
    explicit DataSetFillingRow(const report::DataProvider &data, QString dataSet = QStringLiteral("db"));
    QDateTime reportDate() const override;
    QString name() const override;
    QString imagePath() const override;
    QString templateName() const override;

private:
    QString text(const QString &field) const;
    const report::DataProvider &m_data;
    QString m_dataSet;
};

/// How the report date is written: the short date and the long time of the
/// workstation's regional settings (the data layer's formatter has them).
struct DateTimeTexts
{
    std::function<QString(QDate)> shortDate;
    std::function<QString(QTime)> longTime;

    /// The fixed defaults yyyy-M-d and H:mm:ss.
    static DateTimeTexts defaults();
};

/// What the filling puts in besides the row: the settings of the backup set.
struct FillingSettings
{
    QString hospitalName;     ///< `HospitalName`
    QString logoFile;         ///< `LogoFile`: full path of the logo picture
    bool richWysiwyg = false; ///< `RichWysiwyg`
    /// `ResolveImageFolder`: stored image path -> patient folder (may ask the
    /// user for the images root, or throw Failure where nobody can be asked).
    std::function<QString(const QString &storedImagePath)> resolveImageFolder;
    DateTimeTexts dateTimeTexts = DateTimeTexts::defaults();
};

/// The template name with every "D:\ploxdata\reportformat\" removed.
QString fillingTemplateName(const QString &repFormat);

/// How many report pictures a template of that name receives (0 to 6); names
/// are compared exactly, letter case included.
int reportPictureCount(const QString &templateName);

/// `ExportFileName` for a report date and a name: the short date, a blank and
/// the long time only when the time is not midnight, then the name.
QString exportFileNameFor(const QDateTime &reportDate, const QString &name, const DateTimeTexts &texts);

/// The report's filling (`frxptBeforePrint`): puts the hospital name, the logo,
/// the rich-text settings and the report pictures "rpt1.jpg".."rpt6.jpg" into
/// the loaded template and fixes `ExportFileName`. Its results are the same at
/// every call of one preparation, so the work (folder resolution, file tests,
/// picture decoding) is done at the first call and reused after it; nothing is
/// done before that first call.
class ReportFilling
{
public:
    ReportFilling(const FillingRow &row, FillingSettings settings);

    /// A new preparation starts: the next call does the work again.
    void beginPreparation();

    /// Called before each band and object is printed. Picture files that cannot
    /// be read are added to `errors` (once per preparation) and left out.
    void beforePrint(report::ReportTemplate &report, QStringList *errors);

    /// Hooks the filling into a preparer (and begins a preparation): each
    /// band and object it prints calls beforePrint, errors go to its list.
    void attach(report::Preparer &preparer);

    /// Whether the filling ran in the current preparation.
    bool hasRun() const { return m_work.has_value(); }
    /// Whether anything was to print in the current preparation: the filling was called.
    bool wasCalled() const { return m_called; }
    /// `ExportFileName` as the last call wrote it; empty before any call.
    QString exportFileName() const { return m_exportFileName; }

private:
    struct Work
    {
        QString exportFileName;
        report::ReportPicture logo; // null when there is none
        int pictureCount = 0;
        std::array<report::ReportPicture, 6> pictures;
    };

    Work doWork(QStringList *errors) const;
    void apply(const Work &work, report::ReportTemplate &report) const;

    const FillingRow &m_row;
    FillingSettings m_settings;
    std::optional<Work> m_work;
    bool m_called = false;
    QString m_exportFileName;
};

} // namespace zedirezov::app
