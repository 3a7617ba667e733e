#pragma once

// Answering the report page's export dialogs as a user does who keeps every
// option: OK in the options dialog, then the save dialog with a folder and the
// name it suggests (or one typed). Header only, for the tests that link the
// report widgets.

#include "report/widgets/exportdialog.h"
#include "support/modaldialogs.h"

#include <QDialogButtonBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QPushButton>
#include <QScopeGuard>

#include <memory>

namespace exportdialogs {

/// Queues the answers to the next export's two dialogs: the file is `typed`
/// (the suggested name when empty) in `folder`. The result holds the name the
/// save dialog suggested, once it has been shown.
inline std::shared_ptr<QString> answerExport(const QString &folder, const QString &typed = {})
{
    auto suggested = std::make_shared<QString>();
    modaldialogs::onModal<zedirezov::report::ExportDialog>([=](zedirezov::report::ExportDialog *d) {
        auto guard = qScopeGuard([d] {
            if (d->isVisible())
                d->reject();
        });
        modaldialogs::onModal<QFileDialog>([=](QFileDialog *f) {
            auto fileGuard = qScopeGuard([f] {
                if (f->isVisible())
                    f->reject();
            });
            auto *name = f->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
            *suggested = name->text();
            name->setText(folder + u'/' + (typed.isEmpty() ? *suggested : typed));
            static_cast<QDialog *>(f)->accept();
        });
        d->findChild<QDialogButtonBox *>(QStringLiteral("buttonBox"))->button(QDialogButtonBox::Ok)->click();
    });
    return suggested;
}

} // namespace exportdialogs
