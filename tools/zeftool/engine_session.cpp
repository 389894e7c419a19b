#include "engine_session.h"

#include <cstdio>

extern "C" {
#include <libavcodec/avcodec.h>
}

using namespace CtrlEvent;

namespace {

void PrintLine(const char* prefix, const wxString& text) {
    std::string s = text.utf8_string();
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    if (!s.empty()) std::fprintf(stderr, "%s%s\n", prefix, s.c_str());
}

}  // namespace

bool EngineSession::Open(const std::string& input) {
    m_phase = Phase::scanning;
    m_phaseDone = m_failed = false;
    m_streams.clear();
    m_engine.Push(CMD_OPEN_FILE, wxString::FromUTF8(input));
    m_engine.RunUntil([this](const wxThreadEvent& e) { return Handle(e); });
    EndProgressLine();
    if (!m_failed && m_streams.empty()) std::fprintf(stderr, "error: the input has no streams\n");
    return !m_failed && !m_streams.empty() && !stopped();
}

bool EngineSession::Select(int index) {
    m_phase = Phase::selecting;
    m_phaseDone = false;
    m_selectReply = -1;
    m_engine.Push(CMD_SELECT_STREAM, wxString(), index);
    m_engine.RunUntil([this](const wxThreadEvent& e) { return Handle(e); });
    return m_selectReply == index * 2 + 1;
}

int EngineSession::Convert() {
    m_phase = Phase::converting;
    m_phaseDone = m_failed = false;
    m_warnings = 0;
    m_started = std::chrono::steady_clock::now();
    m_engine.Push(CMD_START_REMUX);
    m_engine.RunUntil([this](const wxThreadEvent& e) { return Handle(e); });
    EndProgressLine();
    if (m_failed) return 2;
    return m_warnings > 0 || stopped() ? 1 : 0;
}

bool EngineSession::Handle(const wxThreadEvent& event) {
    const int id = event.GetId();
    struct Remember {
        int& last;
        int id;
        ~Remember() { last = id; }
    } remember{m_lastId, id};
    switch (id) {
        case EVT_STREAM_CODEC: {
            int index = event.GetInt();
            if (index < 0) break;
            if (m_streams.size() <= static_cast<size_t>(index)) m_streams.resize(index + 1);
            m_streams[index].codec = event.GetString().utf8_string();
            const AVCodecDescriptor* d = avcodec_descriptor_get_by_name(m_streams[index].codec.c_str());
            m_streams[index].type = d ? d->type : -1;
            break;
        }
        case EVT_STREAM_LIST: {
            wxArrayString list = EventList(event);
            if (m_streams.size() < list.size()) m_streams.resize(list.size());
            for (size_t i = 0; i < list.size(); ++i) m_streams[i].description = list[i].utf8_string();
            break;
        }
        case EVT_STREAM_SELECTED:
        case EVT_STREAM_DESELECTED: {
            int index = event.GetInt();
            if (index == -1 && m_probing) {
                m_probing = false;
                if (m_phase == Phase::scanning) {
                            return m_phaseDone = true;
                }
                break;
            }
            if (index >= 0 && static_cast<size_t>(index) < m_streams.size())
                m_streams[index].selected = id == EVT_STREAM_SELECTED;
            m_selectReply = index * 2 + (id == EVT_STREAM_SELECTED ? 1 : 0);
            if (m_phase == Phase::selecting) return m_phaseDone = true;
            break;
        }
        case EVT_FILE_LIST:
            m_files = event.GetInt() > 0 ? event.GetInt() : 1;
            break;
        case EVT_FILE_INDEX:
            m_fileIndex = event.GetInt();
            DrawProgress(false);
            // The scan's last event: its end when the input has no streams
            // (no stream list follows then).
            break;
        case EVT_PROGRESS_RANGE:
            m_range = event.GetInt();
            break;
        case EVT_PROGRESS:
            m_position = event.GetInt();
            if (m_position >= 0) ++m_pictures;
            DrawProgress(false);
            if (m_position < 0 && m_phase == Phase::scanning && m_lastId == EVT_FILE_INDEX && !m_probing) {
                // A scan ends with EVT_FILE_INDEX and EVT_PROGRESS(-1), then
                // the stream list, which an input without streams lacks. A
                // command queued now is answered after that list.
                m_probing = true;
                m_engine.Push(CMD_DESELECT_STREAM, wxString(), -1);
            }
            break;
        case EVT_REMUX_DONE:
            if (m_phase == Phase::converting) {
                m_position = m_range;
                m_fileIndex = m_files;
                DrawProgress(true);
                // The error-count warning, if any, is posted right after.
                m_phaseDone = true;
            }
            break;
        case EVT_ERROR:
            EndProgressLine();
            PrintLine("error: ", event.GetString());
            // An input that cannot be opened (or opened again) and a
            // conversion whose set-up fails end the run: no stream list or
            // EVT_REMUX_DONE follows. Read errors are counted and the run
            // goes on.
            if (event.GetString().StartsWith("Error during Load File") ||
                event.GetString().StartsWith("Error during Remuxing")) {
                m_failed = true;
                return m_phaseDone = true;
            }
            break;
        case EVT_LOG_ERROR:
            EndProgressLine();
            PrintLine("error: ", event.GetString());
            break;
        case EVT_LOG_WARNING:
            if (event.GetString().StartsWith("There were ")) ++m_warnings;
            EndProgressLine();
            PrintLine("warning: ", event.GetString());
            break;
        case EVT_LOG_INFO:
            if (m_verbose > 0) {
                EndProgressLine();
                PrintLine("", event.GetString());
            }
            break;
        case EVT_LOG_DEBUG:
            if (m_verbose > 1) {
                EndProgressLine();
                PrintLine("", event.GetString());
            }
            break;
        default:
            break;
    }
    if (m_phaseDone) return true;
    return false;
}

void EngineSession::DrawProgress(bool force) {
    if (!m_progress || m_phase != Phase::converting) return;
    auto now = std::chrono::steady_clock::now();
    if (!force && now - m_lastDraw < std::chrono::milliseconds(100)) return;
    m_lastDraw = now;
    int percent = 0;
    if (m_range > 0 && m_position > 0) percent = static_cast<int>(100.0 * m_position / m_range);
    if (percent > 100) percent = 100;
    const int width = 30;
    int filled = percent * width / 100;
    double seconds = std::chrono::duration<double>(now - m_started).count();
    int file = m_fileIndex < 1 ? 1 : m_fileIndex > m_files ? m_files : m_fileIndex;
    std::fprintf(stderr, "\r[%.*s%.*s] %3d%%  file %d of %d  %.0f pictures/s ", filled,
                 "##############################", width - filled, "                              ", percent, file,
                 m_files, seconds > 0 ? 32.0 * m_pictures / seconds : 0.0);
    std::fflush(stderr);
    m_lineOpen = true;
}

void EngineSession::EndProgressLine() {
    if (m_lineOpen) std::fputc('\n', stderr);
    m_lineOpen = false;
}
