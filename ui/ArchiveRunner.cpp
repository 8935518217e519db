/*
 * Runs archive jobs one at a time, each on a new QThread. Run queues a job and starts it only when
 * no thread is active. A finished job posts back to the runner's thread, which joins and deletes
 * the thread, calls done and then starts the next job. FThread is therefore non-null from a job's
 * start until its done has run.
 */
#include "ui/ArchiveRunner.h"

#include <QMetaObject>

#include "archive/Archive.h"

TArchiveRunner::TArchiveRunner(QObject* parent) : QObject(parent) {}

TArchiveRunner::~TArchiveRunner()
{
    if (FThread != nullptr) {
        FThread->wait();
        delete FThread;
    }
}

void TArchiveRunner::Run(const std::string& location, TWork work, TDone done)
{
    FWaiting.push_back({location, std::move(work), std::move(done)});
    if (FThread == nullptr)
        StartNext();
}

void TArchiveRunner::StartNext()
{
    if (FWaiting.empty()) {
        emit Idle();
        return;
    }
    TJob job = std::move(FWaiting.front());
    FWaiting.pop_front();
    FThread = QThread::create(
        [this, location = job.Location, work = std::move(job.Work), done = std::move(job.Done)]() mutable {
            std::string error;
            bool ok = false;
            {
                // The archive is scoped so that it closes on the worker thread, before the result
                // is posted.
                std::unique_ptr<TArchive> archive = TArchive::Open(location, error);
                ok = archive && work(*archive, error);
            }
            // Back on the window thread; a runner already gone drops the call.
            QMetaObject::invokeMethod(
                this,
                [this, ok, error, done = std::move(done)] {
                    // The thread may still be returning from its function when this queued call
                    // runs, so it is joined before deletion.
                    FThread->wait();
                    delete FThread;
                    FThread = nullptr;
                    done(ok, error);
                    StartNext();
                },
                Qt::QueuedConnection);
        });
    FThread->start();
}
