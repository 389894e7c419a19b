// The conversion: set-up of the output, the loop over the input's packets,
// and its end.
#include <wx/filefn.h>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
}

#include "audio_reencoder.h"
#include "jpeg_names.h"
#include "libzef.h"
#include "output_guard.h"
#include "remux_thread.h"
#include "stream_event.h"

using namespace CtrlEvent;

namespace {

template <typename T>
void Cover(std::vector<T>& v, size_t index, T fill) {
    if (v.size() <= index) v.resize(index + 1, fill);
}

}  // namespace

void RemuxThread::Remux(const wxString& inputPath, const wxString& outputPath) {
    FreeOutput();
    if (!m_input) {
        ReportError("Remuxing Open file", "no input is open");
        return;
    }
    // "jpg" names no muxer of FFmpeg's; it means pictures as JPEG files,
    // whatever the output path's extension.
    wxString name = m_outputFormat == "jpg" ? wxString("image2") : m_outputFormat;
    const AVOutputFormat* muxer = libzef_guess_format(name.utf8_str(), outputPath.utf8_str(), nullptr);
    if (!muxer) {
        // Nothing has been created yet, so nothing is left behind.
        ReportError("Remuxing Open file", wxString::Format("no output format for \"%s\" or the file name \"%s\"",
                                                           m_outputFormat, outputPath));
        return;
    }
    // A picture muxer writes one file per picture from a numbered name;
    // a plain name would take the first picture only.
    wxString target = IsPictureMuxer(muxer) ? NumberedPictureName(outputPath) : outputPath;
    const std::string overwritten =
        OverwrittenInput(m_inputFiles, outputPath.utf8_string(), wxString(muxer->name) == "libzef");
    if (!overwritten.empty()) {
        ReportError("Remuxing Open file",
                    "the output would overwrite the input file \"" + wxString::FromUTF8(overwritten) + "\"");
        return;
    }
    // The scan read the input to its end; the conversion reads it again
    // from its start. Opened again before the output is made, so an input
    // that has gone leaves no output file behind (its error is told).
    if (ReopenInput(inputPath) < 0) return;
    m_output = avformat_alloc_context();
    if (!m_output) {
        ReportAvError("Remuxing Open file", AVERROR(ENOMEM));
        return;
    }
    m_output->oformat = muxer;
    m_output->url = av_strdup(target.utf8_str());
    bool createdFile = false;
    if (!(muxer->flags & AVFMT_NOFILE)) {
        int code = avio_open(&m_output->pb, m_output->url, AVIO_FLAG_WRITE);
        if (code < 0) {
            ReportAvError("Remuxing Open file", code);
            FreeOutput();
            return;
        }
        createdFile = true;
    } else if (IsPictureMuxer(muxer) && !wxDirExists(PictureFolder(outputPath))) {
        // The picture muxer opens a file per picture: without this check a
        // missing folder would fail every picture and still end as done.
        ReportAvError("Remuxing Open file", AVERROR(ENOENT));
        FreeOutput();
        return;
    }
    // A failed set-up removes the file it made: no half-written file may
    // look like a finished conversion.
    auto abandon = [&]() {
        FreeOutput();
        if (createdFile) wxRemoveFile(target);
    };
    SetupOutputContext(m_output);

    std::vector<int> map(m_input->nb_streams, -1);
    for (unsigned i = 0; i < m_input->nb_streams; ++i) {
        if (!IsSelected(i)) continue;
        AVStream* in = m_input->streams[i];
        AVStream* out = avformat_new_stream(m_output, nullptr);
        if (!out) continue;
        out->id = static_cast<int>(i);
        if (in->codecpar->codec_id == AV_CODEC_ID_ADPCM_IMA_WAV) {
            if (SetupAudioEncoder(i, out) < 0) {
                abandon();
                ReportError("Remuxing audio encoder", m_setupError);
                return;
            }
        } else {
            CopyCodecParameters(in->codecpar, out->codecpar);
        }
        SetupOutputStream(in, out, m_output->nb_streams == 1, m_output);
        map[i] = out->index;
    }
    CopyContextMetadata();
    int code = avformat_write_header(m_output, nullptr);
    if (code < 0) {
        // The file goes before the error is told, so an owner that looks
        // on seeing the error finds nothing left.
        abandon();
        if (code == -1)
            ReportError("Remuxing header", "Unknown error, probably an unsupported stream format");
        else
            ReportAvError("Remuxing header", code);
        return;
    }

    m_running = true;
    m_converting = true;
    int errors = 0;
    int counter = 0;
    InputFileProgress files;
    std::vector<int64_t> lastDts(m_output->nb_streams, -1);
    std::vector<bool> keySeen;
    std::vector<int64_t> startOffsets;
    int64_t sharedStart = -1;
    TimestampRepairState repair;
    const bool repairTimes = wxString(muxer->name) != "libzef";
    AVPacket* packet = av_packet_alloc();
    std::vector<AVPacket*> built;

    auto write = [&](std::vector<AVPacket*>& packets) {
        for (AVPacket*& p : packets) {
            if (p->size > 0) {
                int64_t dts = p->dts;
                int o = p->stream_index;
                if (av_interleaved_write_frame(m_output, p) < 0) ++errors;
                lastDts[o] = dts;
            }
            av_packet_free(&p);
        }
        packets.clear();
    };

    while (m_running) {
        if (m_queue->Size() > 0) {
            ProcessCommand();
            continue;
        }
        code = ReadPacket(packet);
        if (code == AVERROR(EAGAIN)) {
            av_packet_unref(packet);
            continue;
        }
        if (code == AVERROR_EOF) {
            av_packet_unref(packet);
            break;
        }
        if (code < 0) {
            av_packet_unref(packet);
            ++errors;
            ReportAvError("Remux load frame", code);
            continue;
        }
        const int i = packet->stream_index;
        const int o = static_cast<size_t>(i) < map.size() ? map[i] : -1;
        ReportProgress(i, packet->pts, &counter, true);
        Cover(m_selection, i, false);
        Cover(keySeen, i, false);
        if (!IsSelected(i) || o < 0) {
            av_packet_unref(packet);
            continue;
        }
        if (!keySeen[i]) {
            // A stream starts at its first key packet: what comes before
            // cannot be decoded.
            if (!(packet->flags & AV_PKT_FLAG_KEY)) {
                av_packet_unref(packet);
                continue;
            }
            keySeen[i] = true;
        }
        if (repairTimes) {
            Cover(startOffsets, i, int64_t{-1});
            RepairTimestamps(packet, m_startFromZero ? startOffsets[i] : sharedStart, repair);
        }
        BuildOutputPacket(packet, built, o, lastDts[o]);
        NoteFileChange(files, counter);
        write(built);
        av_packet_unref(packet);
    }
    av_packet_free(&packet);

    // What the audio encoders still hold belongs at the end of the file.
    for (size_t o = 0; o < m_reencoders.size(); ++o) {
        if (!m_reencoders[o]) continue;
        std::vector<AVPacket*> rest;
        if (m_reencoders[o]->Flush(rest) < 0) ++errors;
        for (AVPacket* p : rest) {
            av_packet_rescale_ts(p, m_reencoders[o]->encoder()->time_base, m_output->streams[o]->time_base);
            if (p->dts <= lastDts[o]) p->dts = lastDts[o] + 1;
            if (p->pts < p->dts) p->pts = p->dts;
            lastDts[o] = p->dts;
            p->stream_index = static_cast<int>(o);
        }
        write(rest);
    }
    if (av_write_trailer(m_output) < 0) ++errors;
    if (m_output->pb && !(muxer->flags & AVFMT_NOFILE)) avio_closep(&m_output->pb);
    PostInt(m_owner, EVT_FILE_INDEX, files.fileIndex);
    ReportProgress(-1, AV_NOPTS_VALUE, nullptr, false);
    m_running = false;
    m_converting = false;
    FreeOutput();
    PostText(m_owner, EVT_REMUX_DONE, wxString());
    if (errors > 0)
        PostText(m_owner, EVT_LOG_WARNING,
                 wxString::Format("There were %d errors detected during conversion, file may be incomplete or corrupt\n",
                                  errors));
}
