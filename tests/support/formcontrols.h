#pragma once

// The main window's controls as the tests reach them: by their objectName, as
// an accessibility tool or a test robot sees the window, never through its members.

#include <QLatin1StringView>
#include <QObject>
#include <QtGlobal>

namespace zedirezov::testsupport {

/// The child of `form` of type T named `name`; stops the test program, naming
/// it, when the window has none (a renamed control, a wrong type).
template <typename T>
T *control(const QObject *form, const char *name)
{
    T *found = form->findChild<T *>(QLatin1StringView(name));
    if (!found)
        qFatal("the window has no %s named %s", T::staticMetaObject.className(), name);
    return found;
}

} // namespace zedirezov::testsupport
