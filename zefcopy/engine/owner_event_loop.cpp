#include "owner_event_loop.h"

#include <wx/evtloop.h>

OwnerEventLoop::OwnerEventLoop() : m_loop(new wxEventLoop), m_previous(wxEventLoopBase::GetActive()) {
    wxEventLoopBase::SetActive(m_loop.get());
}

OwnerEventLoop::~OwnerEventLoop() {
    // Run() makes the loop active for its own time and puts back what was
    // active before it, which is this loop again; so it is still the active
    // one here unless someone else changed it meanwhile.
    if (wxEventLoopBase::GetActive() == m_loop.get()) wxEventLoopBase::SetActive(m_previous);
}
