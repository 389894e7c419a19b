#include "console_engine.h"

#include <pthread.h>
#include <signal.h>

#include <wx/app.h>
#include <wx/evtloop.h>

namespace {

// SIGUSR2 only ends the signal watcher when the engine goes.
sigset_t WatchedSignals() {
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, SIGINT);
    sigaddset(&set, SIGTERM);
    sigaddset(&set, SIGUSR2);
    return set;
}

}  // namespace

ConsoleEngine::ConsoleEngine() {
    Bind(STREAM_COMMAND_EVENT, &ConsoleEngine::OnEvent, this);
    // Blocked before any thread starts, so every thread inherits the mask
    // and the signals reach only the watcher's sigwait.
    sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_BLOCK, &set, nullptr);
    m_signals = std::thread([this] { WatchSignals(); });
    m_thread = new RemuxThread(this, &m_queue, wxTHREAD_JOINABLE);
    m_thread->Create();
    m_thread->Run();
}

ConsoleEngine::~ConsoleEngine() {
    m_queue.Push(Command(CtrlEvent::CMD_QUIT));
    m_thread->Wait();
    delete m_thread;
    pthread_kill(m_signals.native_handle(), SIGUSR2);
    m_signals.join();
    sigset_t set = WatchedSignals();
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
}

void ConsoleEngine::WatchSignals() {
    sigset_t set = WatchedSignals();
    for (;;) {
        int signal = 0;
        if (sigwait(&set, &signal) != 0) continue;
        if (signal == SIGUSR2) return;
        ++m_stops;
        // Push is safe from any thread; the worker ends its scan or writes
        // the trailer of its conversion.
        m_queue.Push(Command(CtrlEvent::CMD_STOP));
    }
}

void ConsoleEngine::Push(int id, const wxString& text, int value) { m_queue.Push(Command(id, text, value)); }

void ConsoleEngine::OnEvent(wxThreadEvent& event) {
    // Events are handled only inside RunUntil's Run(), where m_handle is set.
    if (m_handle && m_handle(event)) m_loop.Get().Exit(0);
}

void ConsoleEngine::RunUntil(const std::function<bool(const wxThreadEvent&)>& handle) {
    m_handle = handle;
    m_loop.Get().Run();
    m_handle = nullptr;
}
