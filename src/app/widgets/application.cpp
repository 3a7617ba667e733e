#include "application.h"

#include "datamodule.h"
#include "guarded.h"
#include "mainform.h"
#include "startup.h"
#include "zoomwindow.h"

#include <QApplication>
#include <QFont>

namespace zedirezov::app {

void initialiseApplication()
{
    // The name heads the standard error box; setApplicationDisplayName would
    // append it to every window title.
    QCoreApplication::setApplicationName(QStringLiteral("zedirezov"));
    const QStringList song{QStringLiteral("AR PL UMing CN"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList hei{QStringLiteral("WenQuanYi Zen Hei")};
    for (const char16_t *name : {u"宋体", u"SimSun", u"新宋体", u"NSimSun", u"仿宋_GB2312", u"FangSong"})
        QFont::insertSubstitutions(QString::fromUtf16(name), song);
    for (const char16_t *name : {u"黑体", u"SimHei", u"微软雅黑", u"Microsoft YaHei", u"楷体_GB2312", u"KaiTi"})
        QFont::insertSubstitutions(QString::fromUtf16(name), hei);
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
    m_dataModule = std::make_unique<data::TDM>(
        data::DatabaseSettings{m_mainForm->settings().DatabaseFile, data::databasePasswordSetting()});
    m_mainForm->setDataModule(m_dataModule.get());
    guarded(m_mainForm.get(), [&] { m_dataModule->DataModuleCreate(); });
    m_zoomWindow = std::make_unique<mediawidgets::Tfd_imageform>();
    m_mainForm->setZoomWindow(m_zoomWindow.get());
    m_mainForm->show();
}

} // namespace zedirezov::app
