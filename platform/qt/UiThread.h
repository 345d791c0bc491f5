#pragma once
// Calls onto the user-interface thread, the way a worker changes a control:
// the caller blocks until the call has run there, like a sent window message.
//
// Deadlock rule for callers: the user-interface thread must never wait for a
// worker (join, lock) while that worker may be inside one of these calls.

#include <QCoreApplication>
#include <QMetaObject>
#include <QThread>

#include <optional>
#include <type_traits>
#include <utility>

namespace platform {

// True on the thread that runs the application's event loop (or when there is
// no application object, so that code without Qt runs its calls directly).
inline bool onUiThread() {
    const QCoreApplication* app = QCoreApplication::instance();
    return app == nullptr || QThread::currentThread() == app->thread();
}

// Runs f on the user-interface thread and returns its result. Directly when the
// caller is already there; otherwise queued to the event loop while the caller
// waits (Qt::BlockingQueuedConnection).
template <class F> auto callOnUiThread(F&& f) -> std::invoke_result_t<F&> {
    using R = std::invoke_result_t<F&>;
    if (onUiThread())
        return f();
    if constexpr (std::is_void_v<R>) {
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&f] { f(); }, Qt::BlockingQueuedConnection);
    } else {
        std::optional<R> result;
        QMetaObject::invokeMethod(
            QCoreApplication::instance(), [&f, &result] { result.emplace(f()); },
            Qt::BlockingQueuedConnection);
        // The call is dropped only when the application object goes away first.
        return result ? std::move(*result) : R{};
    }
}

} // namespace platform
