// Base class for work handed to a thread pool: the subclass's work runs
// inside an exception guard and its result goes to a completion hook. Any
// thread; `working` may be read from other threads.
#pragma once

#include <QRunnable>

#include <atomic>

class MKAsyncOperation : public QRunnable {
public:
    // Runs performOperation; an exception leaving it is logged as
    // "Operation <class> failed" and counts as failure. Then the hook.
    void run() final;

    // The work; true on success. The base class does nothing and fails.
    virtual bool performOperation() { return false; }
    // Called on the running thread with the work's result.
    virtual void operationFinished(bool /*success*/) {}

    bool isConcurrent() const { return false; }
    bool isExecuting() const { return m_working; }
    // Also true before the operation has started.
    bool isFinished() const { return !m_working; }

private:
    std::atomic<bool> m_working = false;
};
