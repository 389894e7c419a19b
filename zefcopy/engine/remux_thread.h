// RemuxThread: the conversion worker. It opens an input through FFmpeg (ZEF
// recordings through the libzef format), scans it for its streams and files,
// reports them, and copies the selected streams into a new ASF, AVI, JPG, MP4
// or ZEF file, re-encoding IMA ADPCM audio and repairing time stamps on the
// way. It takes orders only from its CommandQueue and answers only with
// STREAM_COMMAND_EVENT events posted to the queue's owner.
//
// Use: make it on the owner's thread with the owner, the queue and
// wxTHREAD_JOINABLE, then Create() and Run(). To end it, push CMD_QUIT, Wait()
// and delete it; a scan or conversion under way winds up first (a stopped
// conversion still writes its trailer), and the worker posts CMD_QUIT as its
// last event.
//
// Every step is a virtual operation so that tests and later programs can
// watch or replace one. Except for the constructor and the destructor, they
// all run on the worker thread (tests may call them directly on a thread
// object that is not running).
#pragma once

#include <wx/string.h>
#include <wx/thread.h>

#include <cstdarg>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "command_queue.h"

struct AVCodecContext;
struct AVCodecParameters;
struct AVFormatContext;
struct AVPacket;
struct AVStream;

class AudioReencoder;

// What RepairTimestamps keeps between packets of one conversion, indexed by
// input stream.
struct TimestampRepairState {
    std::vector<int64_t> lastPts;     // the previous pts, with gaps taken out
    std::vector<int64_t> adjustment;  // what backward steps put on every later pts and dts
    std::vector<int64_t> gapShift;    // what the gaps so far took out of the stream's times
    std::vector<bool> seen;           // whether the stream's first packet has passed
};

// Where a scan or a conversion is in the input's run of files.
struct InputFileProgress {
    std::string lastFile;  // the input context's url at the last change ("" before the first packet)
    int fileIndex = 0;     // changes seen so far
};

class RemuxThread : public wxThread {
  public:
    RemuxThread(wxEvtHandler* owner, CommandQueue* queue, wxThreadKind kind = wxTHREAD_JOINABLE);
    ~RemuxThread() override;

    // wxThread: posts EVT_THREAD_STARTED, then carries out commands until
    // CMD_QUIT, which it answers with a CMD_QUIT event.
    ExitCode Entry() override;

    // 1. Pops one command (blocking while the queue is empty) and carries it
    //    out. While a scan or conversion runs, quit, open and stop end that
    //    run and are queued again for afterwards.
    virtual void ProcessCommand();
    // 2. Opens `path` (closing any input before), finds its streams and opens
    //    their decoders; posts EVT_FILE_OPENED. Returns 0 or a negative code.
    virtual int OpenInput(const wxString& path);
    // 3. Reads every packet once, reporting progress and file changes.
    //    Returns the input's stream count.
    virtual int ScanStreams();
    // 4. Whether stream `index` is video or audio and has its decoder.
    virtual bool OpenDecoder(unsigned int index);
    // 5. av_read_frame with the engine's reporting; returns its code.
    virtual int ReadPacket(AVPacket* packet);
    // 6. EVT_ERROR "Error during <stage>: <the code's text>".
    virtual void ReportAvError(const wxString& stage, int code);
    // 7. EVT_ERROR "Error during <stage>: <message>".
    virtual void ReportError(const wxString& stage, const wxString& message);
    // 8. Sets up and opens the encoder of the audio encoder name for the
    //    re-encoded input stream `input` written as `output`. Returns 0 or a
    //    negative code, with the reason kept for Remux's EVT_ERROR.
    virtual int SetupAudioEncoder(unsigned int input, AVStream* output);
    // 9. Copies what a muxer needs of a stream that is copied unchanged.
    virtual void CopyCodecParameters(const AVCodecParameters* input, AVCodecParameters* output);
    // 10. Disposition, time base, aspect ratio and metadata of a new output
    //     stream; `first` when it is the output's only stream so far.
    virtual void SetupOutputStream(AVStream* input, AVStream* output, bool first, AVFormatContext* context);
    // 11. Output context options and the input's metadata (overwriting).
    virtual void SetupOutputContext(AVFormatContext* output);
    // 12. Converts the selected streams of `input` into `output`.
    virtual void Remux(const wxString& input, const wxString& output);
    // 13. EVT_STREAM_CODEC for each of the first `count` streams, then
    //     EVT_STREAM_LIST with their descriptions.
    virtual void ReportStreams(unsigned int count);
    // 14. Closes the decoders and the input, if one is open.
    virtual void CloseInput();
    // 15. Closes the encoders and frees the output context, if there is one.
    virtual void FreeOutput();
    // 16. The input's metadata, and with one stream selected that stream's,
    //     into the output context without overwriting.
    virtual void CopyContextMetadata();
    // 17. Opens `path` again from its start, as OpenInput does.
    virtual int ReopenInput(const wxString& path);
    // 18. Turns the input packet of output stream `outIndex` into the packets
    //     to write (none, one, or for re-encoded audio several), appended to
    //     `output`; the caller frees them. `lastDts` is the dts last written to
    //     that output stream, -1 before the first.
    virtual void BuildOutputPacket(AVPacket* input, std::vector<AVPacket*>& output, int outIndex, int64_t lastDts);
    // 19. Posts EVT_FILE_LIST for the input format's file-list side data.
    virtual void CheckSideData(const AVPacket* packet);
    // 20. Takes gaps and backward steps out of the packet's times and rebases
    //     them on `startOffset` (-1 until the first packet sets it).
    virtual void RepairTimestamps(AVPacket* packet, int64_t& startOffset, TimestampRepairState& state);
    // 21. Parses the whole text as a frame rate; keeps the old value when it
    //     is not one. 0 means no override.
    virtual void SetFpsOverride(const wxString& text);
    // 22.
    virtual void SetStartFromZero(bool startFromZero);
    // 23. EVT_PROGRESS_RANGE with the last video stream's duration, if known.
    virtual void ReportDuration();
    // 24. Counts the packet (when `counter` is given and `counting` set) and
    //     posts EVT_PROGRESS at most once per 32 packets, for video only; an
    //     unset or negative pts posts EVT_PROGRESS(-1).
    virtual void ReportProgress(int stream, int64_t pts, int* counter, bool counting);

    // What the commands have set, for the programs and tests that drive it.
    const wxString& GetInputPath() const { return m_inputPath; }
    const wxString& GetOutputPath() const { return m_outputPath; }
    const wxString& GetOutputFormat() const { return m_outputFormat; }
    const wxString& GetAudioEncoder() const { return m_audioEncoder; }
    double GetFpsOverride() const { return m_fpsOverride; }
    bool GetStartFromZero() const { return m_startFromZero; }
    bool IsSelected(unsigned int index) const { return index < m_selection.size() && m_selection[index]; }
    AVFormatContext* GetInput() const { return m_input; }
    AVFormatContext* GetOutput() const { return m_output; }

  protected:
    // After a packet: when the input has moved to another file, reports the
    // duration again, restarts the packet counter and posts EVT_FILE_INDEX.
    void NoteFileChange(InputFileProgress& files, int& counter);

    wxEvtHandler* m_owner;
    CommandQueue* m_queue;
    wxString m_inputPath;
    wxString m_outputPath;
    wxString m_outputFormat = "avi";
    wxString m_audioEncoder = "pcm_s16le";
    std::vector<bool> m_selection;
    double m_fpsOverride = 0.0;
    bool m_startFromZero = true;
    AVFormatContext* m_input = nullptr;
    // The input path and the files of its run, as the input's file list
    // last named them (UTF-8): what no output may overwrite.
    std::vector<std::string> m_inputFiles;
    bool m_running = false;
    bool m_converting = false;     // running is for a conversion, not a scan
    bool m_deferredStart = false;  // a start came during a scan; queued again after it

    // A decoder per input stream (null for those that have none), made from
    // the stream's codec parameters.
    std::vector<AVCodecContext*> m_decoders;
    // The conversion's output and, per output stream, its audio re-encoder
    // (null for copied streams).
    AVFormatContext* m_output = nullptr;
    std::vector<std::unique_ptr<AudioReencoder>> m_reencoders;
    wxString m_setupError;  // why SetupAudioEncoder failed
};

// The FFmpeg log callback: posts each message as EVT_LOG_ERROR (levels 0, 8,
// 16), EVT_LOG_WARNING (24), EVT_LOG_INFO (32) or EVT_LOG_DEBUG (any other),
// through the current engine; dropped when there is none.
void RemuxLogCallback(void* object, int level, const char* format, va_list args);
