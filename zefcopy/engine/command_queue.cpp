#include "command_queue.h"

CommandQueue::CommandQueue(wxEvtHandler* owner) : m_owner(owner), m_semaphore(0, 0) {}

void CommandQueue::Push(const Command& command) {
    {
        wxMutexLocker lock(m_mutex);
        // A deep copy: the pushing thread's string buffer is never shared
        // with the worker.
        m_commands.emplace_back(command.id, wxString(command.text.wx_str()), command.value);
    }
    m_semaphore.Post();
}

Command CommandQueue::Pop() {
    m_semaphore.Wait();
    wxMutexLocker lock(m_mutex);
    Command command = m_commands.front();
    m_commands.pop_front();
    return command;
}

size_t CommandQueue::Size() {
    wxMutexLocker lock(m_mutex);
    return m_commands.size();
}
