#pragma once

// Answering the dialogs a widget test opens: a modal dialog runs its own
// exec() loop, so the answer is queued before the action that shows it.
// Header only, for the tests that link Qt6::Widgets.

#include <QApplication>
#include <QDialog>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QString>
#include <QTimer>

#include <memory>

namespace modaldialogs {

/// Runs fn on the next modal dialog of type T, from inside its own exec() loop;
/// it waits up to 30 s, as a loaded machine may be slow to show it.
template <typename T, typename Fn>
void onModal(Fn fn, int tries = 3000)
{
    QTimer::singleShot(10, [=] {
        if (auto *d = qobject_cast<T *>(QApplication::activeModalWidget())) {
            fn(d);
            return;
        }
        if (tries > 0)
            onModal<T>(fn, tries - 1);
        else
            qWarning("no modal dialog appeared");
    });
}

/// What a message box showed.
struct BoxSeen
{
    QString name;
    QString caption;
    QString text;
    QMessageBox::Icon icon = QMessageBox::NoIcon;
};

/// Answers the next message box with OK and keeps what it showed in seen.
inline void answerBox(const std::shared_ptr<BoxSeen> &seen)
{
    onModal<QMessageBox>([seen](QMessageBox *box) {
        seen->name = box->objectName();
        seen->caption = box->windowTitle();
        seen->text = box->text();
        seen->icon = box->icon();
        box->button(QMessageBox::Ok)->click();
    });
}

/// Answers the next message box with OK and keeps what it showed.
inline std::shared_ptr<BoxSeen> expectBox()
{
    auto seen = std::make_shared<BoxSeen>();
    answerBox(seen);
    return seen;
}

/// A dialog that nobody answers would block the run for good: this closes one
/// left up for more than 45 s, so the test fails instead of hanging.
inline void closeUnansweredDialogs(QObject *owner)
{
    struct Watch
    {
        QPointer<QWidget> last;
        int seconds = 0;
    };
    auto watch = std::make_shared<Watch>();
    auto *watchdog = new QTimer(owner);
    QObject::connect(watchdog, &QTimer::timeout, owner, [watch] {
        QWidget *modal = QApplication::activeModalWidget();
        watch->seconds = modal && modal == watch->last ? watch->seconds + 1 : 0;
        watch->last = modal;
        if (watch->seconds > 45) {
            qWarning("closing a dialog nobody answered: %s", qPrintable(modal->windowTitle()));
            if (auto *dialog = qobject_cast<QDialog *>(modal))
                dialog->reject();
        }
    });
    watchdog->start(1000);
}

} // namespace modaldialogs
