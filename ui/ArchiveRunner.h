#pragma once
// The archive's work off the window thread: an archive on a server may take
// its time (or not answer at all), and the window must go on meanwhile. The
// jobs run one after another on a thread of their own, each with its own
// connection (a Qt SQL connection belongs to the thread that opened it), and
// each one's outcome comes back to the window thread as a queued call.

#include <QObject>
#include <QThread>
#include <deque>
#include <functional>
#include <string>

class TArchive;

class TArchiveRunner : public QObject {
    Q_OBJECT
public:
    explicit TArchiveRunner(QObject* parent = nullptr);
    // Waits for the job that is running; its outcome and the jobs still
    // waiting are dropped.
    ~TArchiveRunner() override;

    // `work` runs on the job's thread with the opened archive and returns
    // false with the reason; `done` runs on this object's thread afterwards
    // with the outcome (also when the archive could not be opened). Data the
    // two share goes through the caller's own shared_ptr, written by `work`
    // and read by `done`, which the queued call orders after it.
    using TWork = std::function<bool(TArchive& archive, std::string& error)>;
    using TDone = std::function<void(bool ok, const std::string& error)>;
    void Run(const std::string& location, TWork work, TDone done);

    bool Busy() const { return FThread != nullptr; }

signals:
    // Every job given so far has ended and its outcome was delivered.
    void Idle();

private:
    struct TJob {
        std::string Location;
        TWork Work;
        TDone Done;
    };
    void StartNext();

    std::deque<TJob> FWaiting;
    QThread* FThread = nullptr;
};
