#include "app/widgets/application.h"

#include "app/core/datamodule.h"
#include "app/core/startup.h"
#include "app/widgets/guarded.h"
#include "app/widgets/mainform.h"
#include "data/connection/databasesettings.h"
#include "media/widgets/zoomwindow.h"

#include <QApplication>
#include "report/render/preparedreport.h"

namespace zedirezov::app {

void initialiseApplication()
{
    // The name heads the standard error box; setApplicationDisplayName would
    // append it to every window title.
    QCoreApplication::setApplicationName(QStringLiteral("zedirezov"));
    report::installFontSubstitutions();
}

Application::Application(const QStringList &arguments)
    : m_arguments(arguments)
{
}

Application::~Application() = default;

void Application::start()
{
    initialiseApplication();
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
    m_mainForm->show();
}

} // namespace zedirezov::app
