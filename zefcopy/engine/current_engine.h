// The process-wide pointer to the one RemuxThread, through which FFmpeg's
// log callback (called on any thread) posts its messages.
#pragma once

class RemuxThread;
class wxEvtHandler;

// `owner` is where the engine's events go; the callback keeps its own copy,
// since the engine's fields belong to the worker thread.
void SetCurrentEngine(RemuxThread* engine, wxEvtHandler* owner);
// Clears the pointer if it still names `engine`.
void ClearCurrentEngine(RemuxThread* engine);
