#pragma once

#include "common/failure.h"

#include <QString>

#include <exception>
#include <new>

class QWidget;

namespace zedirezov::app {

/// Shows the standard error box: modal, captioned "zedirezov", the error icon,
/// one OK button and the failure's text with the full-stop rule applied.
void showStandardError(QWidget *owner, const QString &failureText);

/// Runs the body of an event handler. A failure ends the event at once and is
/// shown in the standard error box; the program goes on. No exception travels
/// through Qt's event loop. Returns false when the body failed.
template <typename Body>
bool guarded(QWidget *owner, Body &&body) noexcept
{
    try {
        body();
        return true;
    } catch (const Failure &failure) {
        showStandardError(owner, failure.text());
    } catch (const std::bad_alloc &) {
        showStandardError(owner, QStringLiteral("内存不足"));
    } catch (const std::exception &e) {
        showStandardError(owner, QString::fromLocal8Bit(e.what()));
    } catch (...) {
        showStandardError(owner, QStringLiteral("未知错误"));
    }
    return false;
}

} // namespace zedirezov::app
