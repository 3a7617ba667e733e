// The main window's handlers of the search panel, the grid and the opening of
// a patient. Each runs through guarded(); the work is done by the data layer,
// the patient view and the media parts.
#include "app/widgets/mainform.h"

#include "app/core/datamodule.h"
#include "app/core/patientreport.h"
#include "app/widgets/guarded.h"
#include "app/widgets/searchstatus.h"
#include "common/failure.h"
#include "common/paths.h"
#include "data/patientsearch.h"
#include "media/imagefolder.h"
#include "media/stilldecoder.h"
#include "media/widgets/folderchooser.h"
#include "media/widgets/cliplist.h"
#include "media/widgets/thumbnailstrip.h"
#include "report/render/preparedreport.h"
#include "report/widgets/reportpreview.h"
#include "view/patientopening.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QLineEdit>
#include <QMessageBox>
#include <QTableView>
#include <QTextCursor>
#include <QTextEdit>
#include <QScopeGuard>
#include <QTimer>

#include <utility>

namespace zedirezov::app {

void TMainForm::setDataModule(TDM *dm)
{
    m_dm = dm;
    DBGridX->setModel(&dm->MDC);
    connectGrid();
    // Between the buttons and the grid: a search still reading the table says so.
    auto *status = new SearchStatus(&dm->Mqry, DBGridX->parentWidget());
    status->setGeometry(10, 305, 298, 15);
}

// The grid and the query's current row follow each other both ways.
void TMainForm::connectGrid()
{
    connect(DBGridX->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &current) {
                if (current.isValid() && current.row() != m_dm->MDC.currentRow())
                    m_dm->MDC.setCurrentRow(current.row());
            });
    connect(&m_dm->MDC, &data::ResultModel::currentRowChanged, this, [this](int row) {
        if (row < 0 || row == DBGridX->currentIndex().row())
            return;
        const QModelIndex index = m_dm->MDC.index(row, qMax(0, DBGridX->currentIndex().column()));
        DBGridX->selectionModel()->setCurrentIndex(index,
                                                   QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        DBGridX->scrollTo(index);
    });
    // What a search's scan passed over, or the failure that ended it, is told
    // once the scan has ended: after the opening of a patient under way then.
    const auto tell = [this](const QString &text) {
        m_pendingError = text;
        QTimer::singleShot(0, this, &TMainForm::showPendingError);
    };
    connect(&m_dm->Mqry, &data::Query::scanFinished, this, [this, tell] {
        if (const QStringList damage = m_dm->Mqry.damage(); !damage.isEmpty())
            tell(damage.join(u'\n'));
    });
    connect(&m_dm->Mqry, &data::Query::scanFailed, this, tell);
}

void TMainForm::suiButton2Click()
{
    if (m_dm)
        m_dm->Mqry.close();
    close();
}

void TMainForm::SpeedButton1Click()
{
    if (m_opening)
        return; // the database stays while an opening reads it
    // No filter, no title, no start of its own; a typed name of a file that
    // does not exist is accepted and then refused below.
    QFileDialog OD(this);
    OD.setObjectName(QStringLiteral("OD"));
    OD.setFileMode(QFileDialog::AnyFile);
    OD.setAcceptMode(QFileDialog::AcceptOpen);
    OD.setOption(QFileDialog::DontUseNativeDialog);
    if (OD.exec() != QDialog::Accepted || OD.selectedFiles().isEmpty())
        return;
    m_settings.DatabaseFile = QDir::toNativeSeparators(QFileInfo(OD.selectedFiles().constFirst()).absoluteFilePath());
    if (!paths::fileExists(m_settings.DatabaseFile)) {
        QMessageBox box(QMessageBox::Warning, QStringLiteral("警告"),
                        m_settings.DatabaseFile + QStringLiteral("文件不存在!"), QMessageBox::Ok, this);
        box.setObjectName(QStringLiteral("DatabaseMissingWarning"));
        box.exec();
        return;
    }
    Edt_CDPath->setText(m_settings.DatabaseFile);
    // The chosen database's folder becomes the backup set: its images and
    // templates lie beside it. The hospital name and the logo stay as read.
    m_settings.backupSet = BackupSet(QFileInfo(m_settings.DatabaseFile).absolutePath());
    if (!m_dm)
        return;
    m_dm->Mqry.close();
    m_dm->setDatabaseFile(m_settings.DatabaseFile);
    m_dm->OpenDatabase(true);
}

void TMainForm::Butt_SelectClick()
{
    // While an opening waits in one of its dialogs, a search would move the
    // row that its report is being prepared from: refused quietly.
    if (!m_dm || m_opening)
        return;
    const data::SearchFields fields{edt_name->text(), Edt_Doc->text(), Edt_CSID->text(), Check_GroupDoc->isChecked()};
    // The grid shows the first rows at once and grows while the table is read;
    // a search replaces the one still reading. The rows of the readable pages
    // are listed; the pages that were not are told once the scan has ended.
    if (data::startPatientSearch(m_dm->database(), fields) == data::SearchOutcome::NotConnected) {
        m_dm->MDC.removeColumns();
        // A search that cannot run says why, rather than leaving an empty grid.
        throw Failure(m_dm->database().notConnectedText());
    }
}

void TMainForm::DBGridXDblClick()
{
    if (!m_dm || reportBusy())
        return; // an opening (a dialog of it is open), an export or a print is under way: refused
    m_opening = true;
    const auto done = qScopeGuard([this] {
        m_opening = false;
        QTimer::singleShot(0, this, &TMainForm::showPendingError);
    });
    view::openPatient(*this);
}

void TMainForm::ShowPatientDetails()
{
    view::showPatient(*this);
}

bool TMainForm::hasSearchResult() const
{
    return m_dm && m_dm->Mqry.isOpen();
}

QString TMainForm::readText(const QString &column) const
{
    return m_dm->Mqry.field(column).text();
}

int TMainForm::readInteger(const QString &column) const
{
    return m_dm->Mqry.field(column).toInt();
}

void TMainForm::clearDetails()
{
    RE->clear();
}

// Plain text only: a value holding "<" must not be taken for markup.
void TMainForm::appendDetailsLine(const QString &line)
{
    QTextCursor cursor(RE->document());
    cursor.movePosition(QTextCursor::End);
    if (!RE->document()->isEmpty())
        cursor.insertBlock();
    cursor.insertText(line);
}

void TMainForm::showImages(const QString &storedImagePath)
{
    LoadPatientImages(storedImagePath);
}

void TMainForm::showReport(int id)
{
    LoadPatientReport(id, true);
}

void TMainForm::applyViewSwitch()
{
    Check_View_ReportClick();
}

void TMainForm::LoadPatientImages(const QString &storedPath)
{
    const std::optional<QString> folder = media::imageFolderToShow(storedPath, m_settings.backupSet,
                                                                   mediawidgets::imageRootDialogs());
    if (folder)
        FillThumbnailStrip(*folder);
}

void TMainForm::FillThumbnailStrip(const QString &folder)
{
    BottomBar->fill(folder);
}

QString TMainForm::ResolveImageFolder(const QString &storedPath)
{
    return media::resolveImageFolder(storedPath, m_settings.backupSet, mediawidgets::imageRootDialogs());
}

void TMainForm::LoadPatientReport(int id, bool wysiwyg)
{
    m_settings.RichWysiwyg = wysiwyg;
    // The list of a search that is still reading the table stays, and its
    // scan goes on: the row opened is current in it already.
    if (!m_dm->Mqry.isScanning()) {
        m_dm->Mqry.close();
        m_dm->Mqry.open();
        m_dm->Mqry.locate(QStringLiteral("id"), id);
    }
    // Prepared once: a second preparation only repeated the first and showed
    // each of its errors twice.
    const PatientReportSettings settings{m_settings.backupSet, m_settings.HospitalName, m_settings.LogoFile,
                                         m_settings.RichWysiwyg,
                                         [this](const QString &path) { return ResolveImageFolder(path); }};
    const PatientReport prepared = preparePatientReport(m_dm->Mqry, settings);
    if (prepared.filled)
        m_settings.ExportFileName = prepared.exportFileName;
    preview()->setReport(prepared.pages);
    frxPrv->setZoom(1.0);
    if (!prepared.errors.isEmpty()) {
        QMessageBox box(QMessageBox::Critical, QStringLiteral("错误"), prepared.pages->errorText(), QMessageBox::Ok,
                        this);
        box.setObjectName(QStringLiteral("ReportErrorBox"));
        box.exec();
    }
}

// A still that cannot be read is told once, after the opening has ended.
void TMainForm::showUnreadableStill(const QString &path, const QString &reason)
{
    m_pendingError = media::unreadableStillText(path, reason);
    QTimer::singleShot(0, this, &TMainForm::showPendingError);
}

void TMainForm::showPendingError()
{
    if (m_opening || m_pendingError.isEmpty())
        return; // the end of the opening shows it
    showStandardError(this, std::exchange(m_pendingError, QString()));
}

} // namespace zedirezov::app
