// The worker's life: construction, the command loop and the settings the
// commands change.
#include "remux_thread.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <locale.h>
#include <stdlib.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/log.h>
}

#include "audio_reencoder.h"
#include "current_engine.h"
#include "stream_event.h"

using namespace CtrlEvent;

RemuxThread::RemuxThread(wxEvtHandler* owner, CommandQueue* queue, wxThreadKind kind)
    : wxThread(kind), m_owner(owner), m_queue(queue) {
    // Formats and codecs register themselves in this FFmpeg; the log callback
    // is installed here, on the owner's thread, before the worker runs.
    av_log_set_callback(RemuxLogCallback);
    SetCurrentEngine(this, owner);
}

RemuxThread::~RemuxThread() {
    // Later log messages (from any thread) are dropped from here on.
    ClearCurrentEngine(this);
    FreeOutput();
    CloseInput();
}

wxThread::ExitCode RemuxThread::Entry() {
    PostText(m_owner, EVT_THREAD_STARTED, wxString());
    try {
        for (;;) ProcessCommand();
    } catch (StreamCommand ended) {
        PostText(m_owner, ended, wxString());
    }
    return nullptr;
}

void RemuxThread::ProcessCommand() {
    Command command = m_queue->Pop();
    if (m_running && (command.id == CMD_QUIT || command.id == CMD_OPEN_FILE || command.id == CMD_STOP)) {
        // The running loop sees the cleared flag at its next turn and winds
        // up (a conversion writes its trailer); the command is carried out
        // once the loop has returned.
        m_running = false;
        m_queue->Push(command);
        return;
    }
    switch (command.id) {
        case CMD_QUIT:
            throw CMD_QUIT;
        case CMD_OPEN_FILE: {
            m_selection.clear();
            if (OpenInput(command.text) < 0) return;
            int n = ScanStreams();
            if (n > 0) ReportStreams(n);
            return;
        }
        case CMD_START_REMUX:
            if (m_running) {
                // The window starts only while the worker is idle. A start
                // that arrives during a scan waits for the scan to end (it
                // is queued again then); one during a conversion would
                // overwrite the file being written, so it is refused.
                if (m_converting)
                    PostText(m_owner, EVT_LOG_WARNING, "A conversion is already running; the start is ignored\n");
                else
                    m_deferredStart = true;
                return;
            }
            Remux(m_inputPath, m_outputPath);
            return;
        case CMD_SELECT_STREAM:
        case CMD_DESELECT_STREAM: {
            if (command.value < 0) {
                PostInt(m_owner, EVT_STREAM_DESELECTED, command.value);
                return;
            }
            unsigned index = static_cast<unsigned>(command.value);
            if (m_selection.size() <= index) m_selection.resize(index + 1, false);
            bool usable = false;
            if (command.id == CMD_SELECT_STREAM && m_input && index < m_input->nb_streams) {
                AVMediaType type = m_input->streams[index]->codecpar->codec_type;
                usable = type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
            }
            m_selection[index] = usable;
            PostInt(m_owner, usable ? EVT_STREAM_SELECTED : EVT_STREAM_DESELECTED, command.value);
            return;
        }
        case CMD_SET_OUTPUT_FILE:
            m_outputPath = command.text;
            return;
        case CMD_SET_OUTPUT_FORMAT:
            m_outputFormat = command.text.Lower();
            return;
        case CMD_SET_AUDIO_CODEC: {
            wxString name = command.text.Lower();
            if (name == "mp3")
                m_audioEncoder = "libmp3lame";
            else if (name == "wma")
                m_audioEncoder = "wmav2";
            else
                m_audioEncoder = "pcm_s16le";
            return;
        }
        case CMD_SET_FPS_OVERRIDE:
            SetFpsOverride(command.text);
            return;
        case CMD_SET_START_FROM_ZERO:
            SetStartFromZero(command.value != 0);
            return;
        case CMD_STOP:
            m_running = false;
            return;
        default:
            return;
    }
}

void RemuxThread::SetFpsOverride(const wxString& text) {
    // The window's settings store the rate with a '.', whatever the
    // desktop's locale, so it is read in the C locale.
    static const locale_t c_numeric = newlocale(LC_NUMERIC_MASK, "C", nullptr);
    wxScopedCharBuffer utf8 = text.utf8_str();
    const char* begin = utf8.data();
    char* end = nullptr;
    errno = 0;
    double value = strtod_l(begin, &end, c_numeric);
    // The whole text must be the number, and it must fit a double.
    if (end == begin || *end != '\0' || errno == ERANGE) return;
    // A rate below zero, infinite or not a number cannot be a picture rate;
    // keeping the old value is what a text that is no number gets too.
    if (!std::isfinite(value) || value < 0) return;
    m_fpsOverride = value;
}

void RemuxThread::SetStartFromZero(bool startFromZero) { m_startFromZero = startFromZero; }
