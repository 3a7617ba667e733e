/*
 * Shows a failure's text in a modal critical box.
 */
#include "app/widgets/guarded.h"

#include "app/core/errortext.h"

#include <QMessageBox>

namespace zedirezov::app {

void showStandardError(QWidget *owner, const QString &failureText)
{
    QMessageBox box(QMessageBox::Critical, QStringLiteral("zedirezov"), standardErrorText(failureText), QMessageBox::Ok,
                    owner);
    box.setObjectName(QStringLiteral("StandardErrorBox"));
    // Runs a nested event loop until closed, so the box can live on the stack.
    box.exec();
}

} // namespace zedirezov::app
