// What zeftool's engine commands learn from the worker's events while it
// opens, scans and converts: the streams, the files, progress, and the
// errors and warnings it reported.
#pragma once

#include <chrono>
#include <string>
#include <vector>

#include "console_engine.h"

struct EngineStream {
    std::string codec;        // the codec's short name (EVT_STREAM_CODEC)
    std::string description;  // the engine's description (EVT_STREAM_LIST)
    int type = -1;            // AVMediaType of the codec, -1 unknown
    bool selected = false;    // as the worker last confirmed
};

class EngineSession {
  public:
    // `progress`: draw a progress bar on standard error. `verbose`: print the
    // engine's info lines too (debug lines with verbose > 1).
    EngineSession(bool progress, int verbose) : m_progress(progress), m_verbose(verbose) {}

    // Opens and scans `input`. False (reported) when the engine refused it.
    bool Open(const std::string& input);
    // Asks the worker to select stream `index`; true when it confirmed.
    bool Select(int index);
    // Runs the conversion with the settings already pushed. Returns 0 done,
    // 1 done with errors (or stopped by the user), 2 failed.
    int Convert();

    ConsoleEngine& engine() { return m_engine; }
    const std::vector<EngineStream>& streams() const { return m_streams; }
    bool stopped() const { return m_engine.StopRequests() > 0; }

  private:
    bool Handle(const wxThreadEvent& event);
    void DrawProgress(bool force);
    void EndProgressLine();

    ConsoleEngine m_engine;
    bool m_progress;
    int m_verbose;
    std::vector<EngineStream> m_streams;
    // What the current phase waits for.
    enum class Phase { scanning, selecting, converting } m_phase = Phase::scanning;
    bool m_phaseDone = false;
    bool m_failed = false;
    int m_selectReply = -1;  // the last EVT_STREAM_SELECTED/DESELECTED: index * 2 + selected
    int m_warnings = 0;      // "There were %d errors" seen
    int m_files = 1;         // EVT_FILE_LIST
    int m_fileIndex = 0;     // EVT_FILE_INDEX
    int m_range = 0;         // EVT_PROGRESS_RANGE
    int m_position = 0;      // EVT_PROGRESS
    bool m_lineOpen = false;
    int m_lastId = 0;         // the event before the one being handled
    bool m_probing = false;   // a probe command follows the scan's end
    std::chrono::steady_clock::time_point m_started, m_lastDraw;
    int m_pictures = 0;      // EVT_PROGRESS events seen (each at least 32 packets)
};
