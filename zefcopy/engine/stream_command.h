// The ids of the protocol between the main window and its conversion worker:
// commands the window pushes onto the CommandQueue and the events the worker
// posts back as STREAM_COMMAND_EVENT. 5006 goes both ways: as a command it
// ends the worker, as an event it says the worker has ended.
#pragma once

namespace CtrlEvent {

enum StreamCommand {
    CMD_QUIT = 5006,               // both; as an event its text is empty
    CMD_NONE = 6000,               // a default-made Command; never acted on
    EVT_THREAD_STARTED = 6001,     // text empty
    CMD_OPEN_FILE = 6002,          // text: input path
    CMD_START_REMUX = 6003,        // no payload
    CMD_SELECT_STREAM = 6004,      // value: input stream index
    CMD_DESELECT_STREAM = 6005,    // value: input stream index
    CMD_SET_OUTPUT_FILE = 6006,    // text: output path
    CMD_SET_OUTPUT_FORMAT = 6007,  // text: output format short name
    CMD_SET_AUDIO_CODEC = 6008,    // text: "pcm", "mp3" or "wma"
    CMD_SET_FPS_OVERRIDE = 6009,   // text: decimal frame rate, "0" for none
    CMD_SET_START_FROM_ZERO = 6010,  // value: 0 or 1
    CMD_STOP = 6011,               // no payload
    EVT_FILE_OPENED = 6012,        // text: input path
    EVT_STREAM_LIST = 6013,        // int: N; list: the N stream descriptions (EventList, stream_event.h)
    EVT_STREAM_CODEC = 6014,       // int: stream index; text: codec short name
    EVT_PROGRESS_RANGE = 6015,     // int: duration of the video stream, in its time base
    EVT_PROGRESS = 6016,           // int: position of the video stream in its time base, or -1 (reset)
    EVT_FILE_INDEX = 6017,         // int: number of input-file changes seen so far
    EVT_STREAM_SELECTED = 6018,    // int: stream index
    EVT_STREAM_DESELECTED = 6019,  // int: stream index
    EVT_REMUX_DONE = 6020,         // text empty
    EVT_ERROR = 6021,              // text: "Error during <stage>: <message>"
    EVT_FILE_LIST = 6022,          // int: N; list: the N file paths (EventList, stream_event.h)
    EVT_LOG_ERROR = 6023,          // text: message
    EVT_LOG_WARNING = 6024,        // text: message
    EVT_LOG_INFO = 6025,           // text: message
    EVT_LOG_DEBUG = 6026,          // text: message
};

}  // namespace CtrlEvent
