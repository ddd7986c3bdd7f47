#pragma once

#include <QCoreApplication>
#include <QPointer>

namespace model {

// The application's one T, a child of the application object (so every screen, rebuilt or not,
// finds the same one), made on first use. UI thread only.
template <class T>
T* appWide() {
    static QPointer<T> object;
    if (!object) object = new T(QCoreApplication::instance());
    return object;
}

}  // namespace model
