// The event loop of a console program that owns a RemuxThread (zeftool,
// the engine's tests and benchmarks): made before the worker starts, the
// active loop from then on, and gone only after the worker has ended.
//
// Why it must outlive the worker: a thread that queues an event for
// another wakes the active event loop itself. wxWidgets' console library
// reads which loop is active, then locks that loop's wake-up pipe and
// writes to it, on the posting thread, after the event is already in the
// owner's queue. The owner can therefore handle the event, end its wait and
// go on while the worker is still inside that wake-up. A loop made for each
// wait and destroyed when the wait ends is freed under the worker's hands:
// the worker then calls into freed memory and crashes, writes to closed
// descriptors, or, once that memory holds something else, can block for
// ever on what it takes for the pipe's lock. A single loop that lives as
// long as any worker can post leaves nothing to free.
//
// The desktop program does not need this: its GTK application wakes
// through the application object, never through the active loop, and its
// loop lives as long as the program.
#pragma once

#include <memory>

class wxEventLoopBase;

class OwnerEventLoop {
  public:
    // Makes the loop and makes it the active one; wxWidgets' base library
    // must be initialised already.
    OwnerEventLoop();
    // Makes the loop that was active before active again and destroys this
    // one. Only once every worker whose events it receives has ended.
    ~OwnerEventLoop();
    OwnerEventLoop(const OwnerEventLoop&) = delete;
    OwnerEventLoop& operator=(const OwnerEventLoop&) = delete;

    // For Run() and Exit() (a loop may be run again after it exited) or
    // DispatchTimeout().
    wxEventLoopBase& Get() { return *m_loop; }

  private:
    std::unique_ptr<wxEventLoopBase> m_loop;
    wxEventLoopBase* m_previous;
};
