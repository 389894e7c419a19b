// Opening, reading and scanning the input, and what the worker reports of it.

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/error.h>
}

#include "ff_text.h"
#include "libzef.h"
#include "remux_thread.h"
#include "stream_event.h"

using namespace CtrlEvent;

namespace {

// Stream analysis reads no more than this, so that opening a long
// recording does not read it all twice.
constexpr int64_t kAnalyzeMicroseconds = 500000;
constexpr int64_t kProbeBytes = 32768;

// The progress count of the last EVT_PROGRESS, kept for the program's life.
int g_lastProgressCount = 0;

bool IsVideoOrAudio(const AVStream* stream) {
    AVMediaType type = stream->codecpar->codec_type;
    return type == AVMEDIA_TYPE_VIDEO || type == AVMEDIA_TYPE_AUDIO;
}

}  // namespace

int RemuxThread::OpenInput(const wxString& path) {
    AVDictionary* options = nullptr;
    av_dict_set(&options, "max_delay", "0", 0);
    av_dict_set(&options, "correct_ts_overflow", "0", 0);
    CloseInput();
    AVFormatContext* input = nullptr;
    int code = libzef_open_input(&input, path.utf8_str(), &options);
    av_dict_free(&options);
    if (code < 0) {
        ReportAvError("Load File", code);
        return code;
    }
    m_input = input;
    // Side data stays apart from the payload: FFmpeg 5 always keeps it so
    // (the flag that asked for it is gone), and the file list needs it.
    m_input->max_analyze_duration = kAnalyzeMicroseconds;
    m_input->probesize = kProbeBytes;
    code = avformat_find_stream_info(m_input, nullptr);
    if (code < 0) {
        ReportAvError("Load File", code);
        return code;
    }
    m_inputPath = path;
    m_inputFiles.assign(1, path.utf8_string());
    m_decoders.assign(m_input->nb_streams, nullptr);
    for (unsigned i = 0; i < m_input->nb_streams; ++i) OpenDecoder(i);
    PostText(m_owner, EVT_FILE_OPENED, path);
    return 0;
}

int RemuxThread::ReopenInput(const wxString& path) { return OpenInput(path); }

bool RemuxThread::OpenDecoder(unsigned int index) {
    if (!m_input || index >= m_input->nb_streams || !IsVideoOrAudio(m_input->streams[index])) return false;
    if (m_decoders.size() < m_input->nb_streams) m_decoders.resize(m_input->nb_streams, nullptr);
    if (m_decoders[index]) return true;
    AVStream* stream = m_input->streams[index];
    const AVCodec* decoder = avcodec_find_decoder(stream->codecpar->codec_id);
    if (!decoder) return false;
    AVCodecContext* context = avcodec_alloc_context3(decoder);
    if (!context) return false;
    avcodec_parameters_to_context(context, stream->codecpar);
    context->pkt_timebase = stream->time_base;
    // Its open result does not matter here: the stream is described and
    // copied from its parameters; only re-encoded audio decodes, with a
    // decoder of its own.
    avcodec_open2(context, decoder, nullptr);
    m_decoders[index] = context;
    return true;
}

int RemuxThread::ReadPacket(AVPacket* packet) {
    int code = av_read_frame(m_input, packet);
    if (code == AVERROR_EOF || code == AVERROR(EAGAIN)) return code;
    if (code < 0) {
        ReportAvError("Load Frame", code);
        return code;
    }
    if (packet->size == 0) ReportAvError("Load Frame", 0);
    return 0;
}

int RemuxThread::ScanStreams() {
    m_running = true;
    m_converting = false;
    int counter = 0;
    InputFileProgress files;
    AVPacket* packet = av_packet_alloc();
    while (m_running) {
        if (m_queue->Size() > 0) {
            ProcessCommand();
            continue;
        }
        int code = ReadPacket(packet);
        if (code == 0) CheckSideData(packet);
        if (code == AVERROR(EAGAIN)) continue;
        if (code == AVERROR_EOF) {
            m_running = false;
        } else if (code < 0) {
            m_running = false;
            ReportAvError("Stream Scan", code);
        } else {
            ReportProgress(packet->stream_index, packet->pts, &counter, true);
            NoteFileChange(files, counter);
        }
        av_packet_unref(packet);
    }
    av_packet_free(&packet);
    PostInt(m_owner, EVT_FILE_INDEX, files.fileIndex);
    ReportProgress(-1, AV_NOPTS_VALUE, nullptr, false);
    if (m_deferredStart) {
        m_deferredStart = false;
        m_queue->Push(Command(CMD_START_REMUX));
    }
    return static_cast<int>(m_input->nb_streams);
}

void RemuxThread::NoteFileChange(InputFileProgress& files, int& counter) {
    // Compared as FFmpeg holds the name: this runs for every packet.
    const char* url = m_input->url ? m_input->url : "";
    if (files.lastFile == url) return;
    ReportDuration();
    counter = 0;
    PostInt(m_owner, EVT_FILE_INDEX, files.fileIndex);
    files.lastFile = url;
    ++files.fileIndex;
}

void RemuxThread::ReportStreams(unsigned int count) {
    wxArrayString list;
    for (unsigned i = 0; i < count && m_input && i < m_input->nb_streams; ++i) {
        AVStream* stream = m_input->streams[i];
        PostIntText(m_owner, EVT_STREAM_CODEC, static_cast<int>(i),
                    FromFFmpegUtf8(avcodec_get_name(stream->codecpar->codec_id)));
        wxString description;
        if (const AVDictionaryEntry* title = av_dict_get(stream->metadata, "title", nullptr, 0)) {
            description = FromSystemCodePage(title->value) + ": ";
            if (description.length() < 20) description.Pad(20 - description.length());
        }
        // The one-line codec description, from the stream's decoder when it
        // has one, else from its parameters alone.
        AVCodecContext* context = i < m_decoders.size() ? m_decoders[i] : nullptr;
        AVCodecContext* temporary = nullptr;
        if (!context) {
            temporary = avcodec_alloc_context3(nullptr);
            if (temporary) avcodec_parameters_to_context(temporary, stream->codecpar);
            context = temporary;
        }
        char text[256] = {0};
        if (context) avcodec_string(text, sizeof text, context, 0);
        avcodec_free_context(&temporary);
        description += FromSystemCodePage(text);
        list.Add(description);
    }
    PostIntData(m_owner, EVT_STREAM_LIST, static_cast<int>(list.size()), list);
}

void RemuxThread::CloseInput() {
    for (AVCodecContext*& context : m_decoders) avcodec_free_context(&context);
    m_decoders.clear();
    if (m_input) avformat_close_input(&m_input);
    m_input = nullptr;
}

void RemuxThread::CheckSideData(const AVPacket* packet) {
    for (int k = 0; k < packet->side_data_elems; ++k) {
        // The input format's file list: its type and exact size are what
        // libzef_file_list_of looks for.
        int count = 0;
        char** paths = nullptr;
        if (!libzef_file_list_of(&packet->side_data[k], &count, &paths)) continue;
        if (count > 0 && paths) {
            // The names are copied now: the array belongs to the input
            // format, and the owner handles the event later.
            wxArrayString names;
            m_inputFiles.assign(1, m_inputPath.utf8_string());
            for (int n = 0; n < count; ++n) {
                names.Add(FromSystemCodePage(paths[n] ? paths[n] : ""));
                m_inputFiles.push_back(paths[n] ? paths[n] : "");
            }
            PostIntData(m_owner, EVT_FILE_LIST, count, names);
        }
        ReportDuration();
    }
}

void RemuxThread::ReportDuration() {
    if (!m_input) return;
    int duration = 0;
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        AVStream* stream = m_input->streams[i];
        if (stream->codecpar->codec_type == AVMEDIA_TYPE_VIDEO)
            duration = stream->duration == AV_NOPTS_VALUE ? 0 : static_cast<int>(stream->duration);
    }
    if (duration > 0) PostInt(m_owner, EVT_PROGRESS_RANGE, duration);
}

void RemuxThread::ReportProgress(int stream, int64_t pts, int* counter, bool counting) {
    if (counter && counting) ++*counter;
    // A packet without a time resets the bar only at the 32-packet pace, so
    // a stream without times cannot flood the owner with events; the end of
    // a run (no counter) always resets it.
    bool due = !counter || std::abs(*counter - g_lastProgressCount) >= 32;
    if (pts == AV_NOPTS_VALUE || pts < 0) {
        if (due) {
            PostInt(m_owner, EVT_PROGRESS, -1);
            if (counter) g_lastProgressCount = *counter;
        }
        return;
    }
    if (!due || !counter || !m_input || stream < 0 || static_cast<unsigned>(stream) >= m_input->nb_streams) return;
    AVStream* s = m_input->streams[stream];
    if (s->codecpar->codec_type != AVMEDIA_TYPE_VIDEO) return;
    int64_t start = s->start_time == AV_NOPTS_VALUE ? 0 : s->start_time;
    PostInt(m_owner, EVT_PROGRESS, static_cast<int>(pts - start));
    g_lastProgressCount = *counter;
}

void RemuxThread::ReportAvError(const wxString& stage, int code) {
    wxString message = "Unknown error";
    char text[1024] = {0};
    if (av_strerror(code, text, sizeof text) == 0) message = FromSystemCodePage(text);
    ReportError(stage, message);
}

void RemuxThread::ReportError(const wxString& stage, const wxString& message) {
    PostText(m_owner, EVT_ERROR, "Error during " + stage + ": " + message);
}
