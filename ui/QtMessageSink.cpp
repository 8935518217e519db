#include "ui/QtMessageSink.h"

#include <QCoreApplication>
#include <QString>
#include <QThread>
#include <QWidget>

#include "base/HandOver.h"
#include "ui/Messages.h"

QEvent::Type TUmEvent::Type()
{
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void TQtMessageSink::Post(unsigned message, intptr_t wParam, intptr_t lParam)
{
    if (FWindow == nullptr)
        return;
    auto* event = new TUmEvent(message, wParam, lParam);
    // The window acquires it where it handles the event (TForm1::event).
    HandOverRelease(event);
    QCoreApplication::postEvent(FWindow, event);
}

void TQtMessageSink::ShowError(const std::string& text)
{
    const QString message = QString::fromStdString(text);
    RunOnWindowThread([this, &message] {
        if (!Closing())
            ShowInfo(FWindow, message);
    });
}

void TQtMessageSink::Invoke(const std::function<void()>& fn)
{
    RunOnWindowThread(fn);
}

void TQtMessageSink::RunOnWindowThread(const std::function<void()>& fn)
{
    QWidget* window = FWindow;
    if (window == nullptr || QThread::currentThread() == window->thread()) {
        fn();
        return;
    }
    // A blocking queued call waits for the window thread; the window's
    // tear-down keeps its event loop turning until the worker has ended, so
    // this never waits for a thread that waits for us.
    HandOverRelease(&fn);
    QMetaObject::invokeMethod(
        window,
        [&fn] {
            HandOverAcquire(&fn);
            fn();
            HandOverRelease(&fn);
        },
        Qt::BlockingQueuedConnection);
    HandOverAcquire(&fn);
}
