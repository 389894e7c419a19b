// FFmpeg's log messages, posted to the owner as log events by level.
#include <atomic>
#include <cstdio>

extern "C" {
#include <libavutil/log.h>
}

#include "current_engine.h"
#include "ff_text.h"
#include "remux_thread.h"
#include "stream_event.h"

namespace {

std::atomic<RemuxThread*> g_current_engine{nullptr};
std::atomic<wxEvtHandler*> g_current_owner{nullptr};

// Levels are matched exactly, not by range: verbose (40) or an in-between value such as 20 ends up
// as a debug event.
int EventForLevel(int level) {
    switch (level) {
        case AV_LOG_PANIC:  // 0
        case AV_LOG_FATAL:  // 8
        case AV_LOG_ERROR:  // 16
            return CtrlEvent::EVT_LOG_ERROR;
        case AV_LOG_WARNING:  // 24
            return CtrlEvent::EVT_LOG_WARNING;
        case AV_LOG_INFO:  // 32
            return CtrlEvent::EVT_LOG_INFO;
        default:
            return CtrlEvent::EVT_LOG_DEBUG;
    }
}

}  // namespace

void SetCurrentEngine(RemuxThread* engine, wxEvtHandler* owner) {
    // The owner goes in first, so it is already in place when the engine pointer is set.
    g_current_owner.store(owner);
    g_current_engine.store(engine);
}

void ClearCurrentEngine(RemuxThread* engine) {
    RemuxThread* expected = engine;
    // The exchange succeeds only while the pointer still names this engine; a call for one already
    // replaced changes nothing, and the owner stays set.
    if (g_current_engine.compare_exchange_strong(expected, nullptr)) g_current_owner.store(nullptr);
}

void RemuxLogCallback(void*, int level, const char* format, va_list args) {
    wxEvtHandler* owner = g_current_owner.load();
    // Without a registered engine and owner the message is dropped before any formatting.
    if (!g_current_engine.load() || !owner) return;
    char buffer[10240];
    va_list copy;
    // Formatting uses up a va_list, so it works on a copy and leaves the caller's args untouched.
    va_copy(copy, args);
    // C99 rules: a longer message is cut at the end of the buffer.
    std::vsnprintf(buffer, sizeof buffer, format, copy);
    va_end(copy);
    PostText(owner, EventForLevel(level), FromFFmpegUtf8(buffer));
}
