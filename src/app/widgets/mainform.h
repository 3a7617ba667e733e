#pragma once

#include "app/core/settings.h"
#include "app/widgets/resultgrid.h"
#include "view/patientopening.h"

#include <QWidget>

class QAction;
class QCheckBox;
class QGroupBox;
class QKeyEvent;
class QLabel;
class QLineEdit;
class QMenu;
class QPushButton;
class QRadioButton;
class QStackedWidget;
class QTabWidget;
class QTableView;
class QTextEdit;
class QToolBar;
class QToolButton;

namespace zedirezov::report {
class ExportFilter;
class ReportPreview;
} // namespace zedirezov::report
namespace zedirezov::mediawidgets {
class ClipList;
class ZoomWindow;
class ThumbnailStrip;
} // namespace zedirezov::mediawidgets

namespace zedirezov::app {

class TDM;

/// The viewer's only working window: the search panel and the result grid on
/// the left, the report page or the details page on the right. It wires the
/// parts together; the work is done by the data layer, the patient view, the
/// report engine and the media parts. It supplies the opening of a patient
/// with its steps.
class TMainForm : public QWidget, private view::PatientOpeningSteps
{
    Q_OBJECT

public:
    explicit TMainForm(const BackupSet &backupSet, QWidget *parent = nullptr);
    ~TMainForm() override;

    /// The creation handler: fixes the settings from the backup set.
    void FormCreate();

    /// The face of the window and its controls: 宋体 at 15 pixels.
    static QFont windowFont();

    const Settings &settings() const { return m_settings; }

    /// The data module and the zoom window, created after the window.
    void setDataModule(TDM *dm);
    void setZoomWindow(mediawidgets::ZoomWindow *zoom);

    // Event handlers, named after their control and event.
    void Check_View_ReportClick(); // 报告 and 详细: the view switch
    void suiButton2Click();        // 退出(&Q): exit
    void SpeedButton1Click();      // "...": another database file
    void Butt_SelectClick();       // 查询(&S): search
    void DBGridXDblClick();        // a row of the grid: opens its patient
    void Play_buttonClick();       // 播放: plays the chosen clip

    // The report page's zoom commands.
    void TBItem10Click(); // 缩小: zoom out one step
    void TBItem9Click();  // 放大: zoom in one step
    void TBItem8Click();  // 100%
    void TBItem7Click();  // 整页显示: the whole page
    void TBItem6Click();  // 页面宽度: the page width
    void TBItem5Click();  // 多页显示: many pages
    /// Enables the report toolbar's items: nothing to export or print without pages.
    void updateActions();

    // The report page's exports and printing; each is refused quietly while
    // reportBusy(), as an opening is refused then.
    void TBItem1Click();  // 导出 > PDF
    void TBItem2Click();  // 导出 > TIFF
    void TBItem11Click(); // 导出 > WORD (RTF)
    void TBItem12Click(); // 导出 > BMP
    void TBItem13Click(); // 导出 > JPG
    void TBItem14Click(); // 导出 > html
    void TBItem3Click();  // 打印: print
    /// Whether an opening of a patient (and its preparation), an export or a print is under way.
    bool reportBusy() const { return m_opening || m_reportCommand; }

    // The opening of a patient and its parts.
    void ShowPatientDetails();
    void LoadPatientImages(const QString &storedPath);
    void FillThumbnailStrip(const QString &folder);
    QString ResolveImageFolder(const QString &storedPath);
    void LoadPatientReport(int id, bool wysiwyg);

signals:
    /// Once, just after the window's first paint: what the first screen does not
    /// need follows it (the report page, the report engine's fonts).
    void firstPaintDone();

protected:
    void resizeEvent(QResizeEvent *event) override;
    void showEvent(QShowEvent *event) override;
    void paintEvent(QPaintEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    // The controls, named as in the reference layout; the tests find them by
    // these names as objectName. TBToolbar1, frxPrv and the export filters come
    // with the report page, just after the first paint (ensureReportPage()).
    QLineEdit *Edt_CDPath = nullptr;
    QLineEdit *edt_name = nullptr;
    QLineEdit *Edt_Doc = nullptr;
    QLineEdit *Edt_CSID = nullptr;
    QCheckBox *Check_GroupDoc = nullptr;
    QRadioButton *Check_View_Report = nullptr;
    QRadioButton *Check_View_All = nullptr;
    QPushButton *Butt_Select = nullptr;
    QPushButton *suiButton2 = nullptr;
    QToolButton *SpeedButton1 = nullptr;
    ResultGrid *DBGridX = nullptr;
    QStackedWidget *RzPageControl1 = nullptr;
    QWidget *TabSheet1 = nullptr;
    QWidget *TabSheet2 = nullptr;
    QToolBar *TBToolbar1 = nullptr;
    report::ReportPreview *frxPrv = nullptr;
    QTextEdit *RE = nullptr;
    QTabWidget *RzPageControl2 = nullptr;
    mediawidgets::ThumbnailStrip *BottomBar = nullptr;
    mediawidgets::ClipList *FilmLIst = nullptr;
    QPushButton *Play_button = nullptr;
    QMenu *delimgpop = nullptr;
    // The export filters, one for each export item (objectName as the member).
    report::ExportFilter *frxPDFExport1 = nullptr;
    report::ExportFilter *frxTIFFExport1 = nullptr;
    report::ExportFilter *frxRTFExport1 = nullptr;
    report::ExportFilter *frxBMPExport1 = nullptr;
    report::ExportFilter *frxJPEGExport1 = nullptr;
    report::ExportFilter *frxHTMLExport1 = nullptr;

    void createLeftPanel();
    void createSearchFields(QWidget *panel);
    void createViewSwitch(QWidget *panel);
    bool viewSwitchKey(QObject *button, const QKeyEvent *key);
    void createGrid(QWidget *panel);
    void createReportPage();
    void ensureReportPage();
    report::ReportPreview *preview();
    void createDetailsPage();
    void createMediaPages(QWidget *page);
    void createToolbar(QWidget *page);
    void setFocusOrder();
    void applyColours();
    void layoutAnchored();
    void layoutMediaPages();
    void connectHandlers();
    void connectGrid();
    void connectZoomCommands();
    QAction *toolbarItem(const char *name) const;
    void connectReportCommands();
    void runExport(report::ExportFilter *filter);

    // The steps of the opening of a patient.
    bool hasSearchResult() const override;
    QString readText(const QString &column) const override;
    int readInteger(const QString &column) const override;
    void clearDetails() override;
    void appendDetailsLine(const QString &line) override;
    void showImages(const QString &storedImagePath) override;
    void showReport(int id) override;
    void applyViewSwitch() override;

    void showUnreadableStill(const QString &path, const QString &reason);
    void showPendingError();

    Settings m_settings;
    TDM *m_dm = nullptr;
    bool m_opening = false;       // an opening of a patient is under way
    bool m_reportCommand = false; // an export or a print is under way
    QString m_pendingError;       // shown once the opening has ended
    QWidget *m_leftPanel = nullptr;
    QWidget *m_toolbarDock = nullptr;
    QWidget *m_imagesPage = nullptr;
    QWidget *m_clipsPage = nullptr;
    bool m_centred = false;
    bool m_painted = false;
};

} // namespace zedirezov::app
