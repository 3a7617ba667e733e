#pragma once

#include <QStringList>

#include <memory>

namespace zedirezov::mediawidgets {
class Tfd_imageform;
}

namespace zedirezov::app {

class FontconfigSetUp;
class TDM;
class TMainForm;

/// Start-up: the three long-lived objects of the program, created in their
/// order (the main window, whose creation fixes the settings; the data module,
/// which opens the backup database; the hidden zoom window), each creation
/// running through the standard error box so that start-up goes on.
class Application
{
public:
    /// `arguments` without the program name: empty, or the backup-set folder;
    /// `fonts`, when given, looks the window's face up on its thread, joined before the window shows.
    explicit Application(const QStringList &arguments, FontconfigSetUp *fonts = nullptr);
    ~Application();

    /// Creates the objects and shows the main window.
    void start();

    TMainForm *mainForm() const { return m_mainForm.get(); }

    TDM *dataModule() const { return m_dataModule.get(); }

private:
    QStringList m_arguments;
    FontconfigSetUp *m_fonts = nullptr;
    std::unique_ptr<TMainForm> m_mainForm;
    std::unique_ptr<TDM> m_dataModule;
    std::unique_ptr<mediawidgets::Tfd_imageform> m_zoomWindow;
};

/// Names the application, maps the workstation's font names to the installed
/// CJK font and loads Qt's Simplified Chinese texts; call before the first window.
void initialiseApplication();

/// Installs Qt's own Simplified Chinese translations (qtbase_zh_CN) once per
/// application, from Qt's translations folder or the program's "translations"
/// folder. False when neither holds them: Qt's dialogs then stay in English.
bool installQtTranslations();

} // namespace zedirezov::app
