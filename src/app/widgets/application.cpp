#include "app/widgets/application.h"

#include "app/core/datamodule.h"
#include "app/core/fontconfigsetup.h"
#include "app/core/startup.h"
#include "app/widgets/guarded.h"
#include "app/widgets/mainform.h"
#include "data/connection/databasesettings.h"
#include "media/stilldecoder.h"
#include "media/widgets/zoomwindow.h"

#include <QApplication>
#include <QLibraryInfo>
#include <QSettings>
#include <QStandardPaths>
#include <QTranslator>
#include "report/render/preparedreport.h"

namespace zedirezov::app {

namespace {

constexpr QLatin1StringView kQtTranslatorName("QtChineseTranslator");

} // namespace

bool installQtTranslations()
{
    auto *app = QCoreApplication::instance();
    if (!app || app->findChild<QTranslator *>(kQtTranslatorName))
        return app != nullptr;
    // The users read Chinese whatever the machine's locale: Qt's own dialogs
    // ("打开", "取消") follow the window. A deployed copy carries the file
    // beside the program.
    auto *translator = new QTranslator(app);
    translator->setObjectName(kQtTranslatorName);
    const QString name = QStringLiteral("qtbase_zh_CN");
    if (!translator->load(name, QLibraryInfo::path(QLibraryInfo::TranslationsPath))
        && !translator->load(name, QCoreApplication::applicationDirPath() + QStringLiteral("/translations"))) {
        delete translator;
        return false;
    }
    return QCoreApplication::installTranslator(translator);
}

namespace {

// Qt's file dialog keeps its history (the folders last visited) in the user's
// QtProject.conf, which would be the one file the viewer leaves in the home
// folder: it is kept in the session's runtime folder instead.
void keepToolkitSettingsInRuntimeFolder()
{
    const QString runtime = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (runtime.isEmpty())
        return;
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, runtime);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, runtime);
}

} // namespace

void initialiseApplication()
{
    // The name heads the standard error box; setApplicationDisplayName would
    // append it to every window title.
    QCoreApplication::setApplicationName(QStringLiteral("zedirezov"));
    // The window's 宋体 needs the names' table; the rest of the report engine's
    // fonts comes after the first paint (Application::start()) or with the first report.
    report::installFaceSubstitutions();
    installQtTranslations();
    keepToolkitSettingsInRuntimeFolder();
    // A picture on a damaged disc may claim 60,000 x 60,000 pixels.
    media::limitImageAllocation();
}

Application::Application(const QStringList &arguments, FontconfigSetUp *fonts) : m_arguments(arguments), m_fonts(fonts)
{}

Application::~Application() = default;

void Application::start()
{
    initialiseApplication();
    if (m_fonts)
        m_fonts->lookUp(TMainForm::windowFont());
    const StartupFolder where = startupFolder(QCoreApplication::applicationDirPath(), m_arguments);
    m_mainForm = std::make_unique<TMainForm>(BackupSet(where.folder));
    if (!where.errorMessage.isEmpty())
        showStandardError(nullptr, where.errorMessage);
    guarded(m_mainForm.get(), [&] { m_mainForm->FormCreate(); });
    // The data module opens the database from the path the window fixed.
    m_dataModule = std::make_unique<TDM>(
        data::ConnectionSettings{m_mainForm->settings().DatabaseFile, data::databasePasswordSetting()});
    m_mainForm->setDataModule(m_dataModule.get());
    guarded(m_mainForm.get(), [&] { m_dataModule->DataModuleCreate(); });
    m_zoomWindow = std::make_unique<mediawidgets::Tfd_imageform>();
    m_mainForm->setZoomWindow(m_zoomWindow.get());
    // fontconfig's rule for Hangul slows every match of the window's faces too (0.7 ms of
    // the first paint): it follows that paint.
    QObject::connect(m_mainForm.get(), &TMainForm::firstPaintDone, m_mainForm.get(),
                     [] { report::ensureFontSubstitutions(); });
    if (m_fonts)
        m_fonts->wait(); // done by now, and before the substitutions change
    m_mainForm->show();
}

} // namespace zedirezov::app
