/*
 * Modal Qt dialogs that ask for the images root and warn when none is picked, bundled as callbacks
 * so that the folder resolution needs no widgets.
 */
#include "media/widgets/folderchooser.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>

using namespace Qt::StringLiterals;

namespace zedirezov::mediawidgets {

QString chooseFolder(const QString &prompt, const QString &initialFolder)
{
    // No owner: the main window stays usable while it is open.
    QFileDialog dialog(nullptr, prompt, initialFolder);
    dialog.setObjectName(u"BrowseForFolder"_s);
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOptions(QFileDialog::ShowDirsOnly | QFileDialog::DontUseNativeDialog);
    dialog.setLabelText(QFileDialog::LookIn, prompt);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    const QStringList chosen = dialog.selectedFiles();
    // Cancelling and an empty selection both give empty text, which askImagesRoot() takes as
    // nothing chosen.
    return chosen.isEmpty() ? QString() : QDir::toNativeSeparators(chosen.first());
}

void warnNoFolderChosen()
{
    QMessageBox box(QMessageBox::NoIcon, u"WARNING"_s, u"你没有选取任何目录！"_s, QMessageBox::Ok);
    box.setObjectName(u"NoFolderWarning"_s);
    box.exec();
}

media::ImageRootDialogs imageRootDialogs()
{
    // The order follows the struct's fields: the chooser first, then the warning.
    return {&chooseFolder, &warnNoFolderChosen};
}

} // namespace zedirezov::mediawidgets
