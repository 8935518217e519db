/*
 * Hands messages, error texts and calls from any thread to the one thread that created the sink,
 * which handles them in arrival order when it calls Pump. A caller that must wait puts the address
 * of a flag on its own stack into the item. Pump sets that flag under the lock and wakes every
 * waiter, and each waiter checks its own flag.
 */
#include "acquisition/PumpedSink.h"

void TPumpedSink::Enqueue(TItem item, bool wait)
{
    // The flag lives on this stack frame. That is only sound because a waiting caller stays in
    // FHandled.wait until Pump has set it.
    bool done = false;
    std::unique_lock lock(FLock);
    if (wait)
        item.Done = &done;
    FItems.push_back(std::move(item));
    FQueued.notify_all();
    if (wait)
        FHandled.wait(lock, [&] { return done; });
}

void TPumpedSink::Post(unsigned message, intptr_t wParam, intptr_t lParam)
{
    TItem item;
    item.Kind = TItem::Message;
    item.Msg = message;
    item.W = wParam;
    item.L = lParam;
    Enqueue(std::move(item), false);
}

void TPumpedSink::ShowError(const std::string& text)
{
    TItem item;
    item.Kind = TItem::Error;
    item.Text = text;
    // On the home thread, waiting would block the only thread that can pump, so there the text is
    // only queued.
    Enqueue(std::move(item), std::this_thread::get_id() != FHome);
}

void TPumpedSink::Invoke(const std::function<void()>& fn)
{
    // The same reason as ShowError: the home thread cannot wait for itself. It runs fn directly,
    // and item.Fn may point at the caller's function because the caller waits until it has run.
    if (std::this_thread::get_id() == FHome) {
        fn();
        return;
    }
    TItem item;
    item.Kind = TItem::Call;
    item.Fn = &fn;
    Enqueue(std::move(item), true);
}

int TPumpedSink::Pump(std::chrono::milliseconds wait)
{
    int handled = 0;
    std::unique_lock lock(FLock);
    if (FItems.empty() && wait.count() > 0)
        FQueued.wait_for(lock, wait, [this] { return !FItems.empty(); });
    while (!FItems.empty()) {
        TItem item = std::move(FItems.front());
        FItems.pop_front();
        // The lock is released while an item is handled, so a handler can Post or Invoke without
        // deadlocking. Items queued meanwhile are taken in the same call.
        lock.unlock();
        switch (item.Kind) {
            case TItem::Message:
                OnMessage(item.Msg, item.W, item.L);
                break;
            case TItem::Error:
                OnError(item.Text);
                break;
            case TItem::Call:
                (*item.Fn)();
                break;
        }
        // Done is set under the lock because the waiter's predicate reads it under the same lock.
        lock.lock();
        if (item.Done != nullptr) {
            *item.Done = true;
            FHandled.notify_all();
        }
        ++handled;
    }
    return handled;
}

bool TPumpedSink::PumpUntil(const std::function<bool()>& pred, std::chrono::milliseconds timeout)
{
    const auto until = std::chrono::steady_clock::now() + timeout;
    while (!pred()) {
        const auto now = std::chrono::steady_clock::now();
        if (now >= until)
            return false;
        // Waits in slices of at most 20 ms so that pred is checked again after each. A 50 ms
        // timeout, for example, waits 20, 20 and then 10 ms.
        Pump(std::min(std::chrono::duration_cast<std::chrono::milliseconds>(until - now),
                      std::chrono::milliseconds(20)));
    }
    return true;
}
