#pragma once

// Opening a patient in the main window as a user does: the name searched, its
// one row clicked and double-clicked.

#include "app/widgets/mainform.h"
#include "support/formcontrols.h"
#include "report/widgets/reportpreview.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableView>
#include <QTest>

namespace zedirezov::testsupport {

/// Searches `name` and opens its one row; false unless that shows pages.
inline bool openPatientNamed(app::TMainForm *form, const QString &name)
{
    control<QLineEdit>(form, "edt_name")->setText(name);
    QTest::mouseClick(control<QPushButton>(form, "Butt_Select"), Qt::LeftButton);
    QTableView *grid = control<app::ResultGrid>(form, "DBGridX");
    if (grid->model()->rowCount() != 1)
        return false;
    const QRect r = grid->visualRect(grid->model()->index(0, 1));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, r.center());
    return control<report::ReportPreview>(form, "frxPrv")->pageCount() > 0;
}

} // namespace zedirezov::testsupport
