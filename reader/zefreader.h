/*
 * zefreader.h - the public interface of the ZefReader library.
 *
 * Plain C, usable from C and C++. Every export begins with zefReader_.
 *
 * Conventions
 *  - Exports return int: a length, a count or 1 on success, 0 for "nothing",
 *    a negative value on failure. The reason for a failure goes to the log
 *    (see the logging family below), never to the caller.
 *  - Records passed in by the caller (FrameInfo, DisplaySettings, request
 *    records, buffers with their capacities) are filled in place and stay the
 *    caller's. What the library allocates for the caller (listings, picture
 *    headers, camera nodes) is released with the matching free export or,
 *    for camera nodes, with the C library's free().
 *  - On-disk records (PicHeader, AudHeader, ...) are packed and little-endian;
 *    the byte offset of every field is given in its comment.
 *
 * The shared application-data folder
 *    The library keeps its settings file, log files and resume table under
 *    one folder shared by every program of the machine that uses it:
 *      1. $APPDATA, when it is set, not empty and at most 259 characters;
 *      2. otherwise $XDG_DATA_HOME, when it is set and not empty;
 *      3. otherwise $HOME/.local/share.
 *    Below it: "QMT/zefreader.json" (settings), "QMT/Logs/zefreader_<ms>.log"
 *    (log files) and "QMT/zefreader_share.mem" (resume table).
 */
#ifndef ZEFREADER_H
#define ZEFREADER_H

#include <stdarg.h>
#include <stddef.h>
#include <stdint.h>

#if defined(ZEFREADER_BUILD)
#define ZEF_EXPORT __attribute__((visibility("default")))
#else
#define ZEF_EXPORT
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* ======================================================================
 * Records
 * ==================================================================== */

#define ZEF_PIC_VERSION 0xDECADE11u       /* PicHeader.version of a picture */
#define ZEF_PIC_VERSION_TEXT 0xDECADE10u  /* older header, text records only */
#define ZEF_AUD_VERSION 0x00ABCDEFu       /* AudHeader.version */
#define ZEF_LAYOUT_MAGIC 0x98BADCFEu      /* bytes FE DC BA 98 */
#define ZEF_VID_FORMAT_BITMAP 101         /* bitmap frames made by the loader */

#pragma pack(push, 1)

/* Picture size block inside a PicHeader (offset 118). */
typedef struct PicFormat {
    uint16_t src_pixels;    /* 118: source width */
    uint16_t src_lines;     /* 120: source height */
    uint16_t target_pixels; /* 122: picture width */
    uint16_t target_lines;  /* 124: picture height */
    uint16_t pixel_offset;  /* 126: carried */
    uint16_t line_offset;   /* 128: carried */
} PicFormat;

/* Video frame header, 168 bytes, at the start of every video record.
 * A record is: header, start_offset bytes of text, size bytes of payload,
 * padding to a multiple of 4 from the payload start, then a bitmap block
 * when status bit 16 is set. */
typedef struct PicHeader {
    uint32_t version;        /*   0: ZEF_PIC_VERSION */
    uint32_t mode;           /*   4: bit 0: payload is a bare JPEG scan */
    int32_t cam;             /*   8: camera number 1..32 */
    int32_t vid_format;      /*  12: picture coding 0..12, 101 for bitmaps */
    uint32_t start_offset;   /*  16: length of the text block */
    int32_t size;            /*  20: payload length */
    int32_t max_size;        /*  24: carried; bitmap length in bitmap frames */
    int32_t target_size;     /*  28: carried */
    int32_t factor;          /*  32: JPEG quality factor */
    uint32_t alm_bitmask_hi; /*  36: active detectors */
    uint32_t status;         /*  40: bit 16: a bitmap block follows */
    uint32_t session_time;   /*  44: seconds since 1970 UTC */
    uint32_t milliseconds;   /*  48: reduced modulo 1000 by the loader */
    char res[4];             /*  52: four characters */
    char title[31];          /*  56: camera title */
    char alarm[31];          /*  87: alarm text */
    PicFormat format;        /* 118: picture size */
    char locale[30];         /* 130: locale text */
    int32_t utc_offset;      /* 160: recorder's offset from UTC, minutes */
    uint32_t alm_bitmask;    /* 164: active alarms */
} PicHeader;

/* Audio frame header, 28 bytes: header, start_offset bytes, payload. */
typedef struct AudHeader {
    uint32_t version;      /*  0: ZEF_AUD_VERSION */
    uint32_t mode;         /*  4: audio coding */
    int32_t channel;       /*  8: audio channel, 1-based */
    uint32_t start_offset; /* 12: bytes between header and payload */
    int32_t size;          /* 16: payload length */
    uint32_t session_time; /* 20: seconds since 1970 UTC */
    uint32_t milliseconds; /* 24: reduced modulo 1000 when read */
} AudHeader;

/* Layout record header, 20 bytes; the payload follows at byte 20. */
typedef struct LayoutHeader {
    uint32_t magic;        /*  0: ZEF_LAYOUT_MAGIC */
    int32_t cam;           /*  4: camera number, 1-based */
    int32_t size;          /*  8: payload length */
    uint32_t session_time; /* 12: seconds since 1970 UTC */
    uint32_t milliseconds; /* 16: milliseconds */
} LayoutHeader;

/* The playback request and state record, 64 bytes, owned by the caller.
 * Defaults (zefReader_setDisplaySettingsDefaults) in brackets. */
typedef struct DisplaySettings {
    uint64_t seq;             /*  0: camera mask; 0 = use cam [0] */
    int32_t cam;              /*  8: camera wanted when seq is 0 [1] */
    int32_t fields;           /* 12: frames to send; 0 = no limit [0] */
    int32_t duration;         /* 16: longest wait between frames, ms [2500] */
    uint32_t time;            /* 20: requested start time, s; 0 = none [0] */
    int32_t seek_position;    /* 24: index entry to go to; -1 = none [-1] */
    int32_t file_index;       /* 28: file of the list; -1 = the open one [-1] */
    int32_t servername_hash;  /* 32: hash of the "servername" parameter [0] */
    uint32_t id;              /* 36: client id for resuming [0] */
    int16_t skip_count;       /* 40: entries skipped per step in fast play [0] */
    uint16_t time_ms;         /* 42: milliseconds of time [0] */
    uint8_t reserved1[4];     /* 44: not used */
    double speed;             /* 48: play speed factor [1.0] */
    uint8_t control;          /* 56: 2 play, 3 ffwd, 0xFE rewind, 0 stop [2] */
    uint8_t txmode;           /* 57: 0 default, 1 mimenv, 2 binary, 3 minimal [0] */
    uint8_t format;           /* 58: 0 jfif, 1 kx, 2 jpeg, 3 asf, 4 mp4 [0] */
    uint8_t skip_pending;     /* 59: fast play step pending [0] */
    uint8_t iframes_only;     /* 60: send only key pictures in mp4 [1] */
    uint8_t multipart;        /* 61: 1 server push of many parts, 0 one [1] */
    uint8_t single_file;      /* 62: stop at the ends of the open file [0] */
    uint8_t reserved2;        /* 63: not used */
} DisplaySettings;

#pragma pack(pop)

#define ZEF_CONTROL_STOP 0x00
#define ZEF_CONTROL_PLAY 0x02
#define ZEF_CONTROL_FFWD 0x03
#define ZEF_CONTROL_RWND 0xFE

struct ReaderState; /* the library's per-record state; opaque */

/* The caller-owned frame record: sixteen words in this order. The caller
 * may change buffer/buffer_size (and clear data) between calls; every other
 * field is written only by the library. */
typedef struct FrameInfo {
    int32_t n_files;            /* names in the file list */
    char **files;               /* the file list, full paths, owned by the library */
    uint8_t *buffer;            /* the caller's frame buffer */
    int32_t buffer_size;        /* its capacity in bytes */
    uint8_t *data;              /* payload of the frame just loaded, in buffer */
    int32_t stream_id;          /* stream the frame belongs to */
    int32_t record_size;        /* the record's stored length (see loader) */
    uint32_t index_time;        /* seconds of the current index entry */
    int32_t index_ms;           /* its milliseconds, 0..999 */
    uint32_t image_time;        /* seconds of the frame just loaded */
    int32_t image_ms;           /* its milliseconds */
    int32_t position;           /* current index entry of the open file */
    uint32_t frame_flags;       /* flags of the current index entry */
    uint32_t last_send_ms;      /* time of the last frame sent (server) */
    char *text;                 /* NUL-terminated text of the frame, or NULL */
    struct ReaderState *state;  /* library state, made by zefReader_initFrameInfo */
} FrameInfo;

/* One server of the settings file (library-owned list, file order). */
typedef struct ServerEntry {
    char hostname[260];       /* host name a request is addressed to */
    int port;                 /* its port */
    char zeffile[260];        /* recording replayed for this server */
    struct ServerEntry *next; /* next entry, or NULL */
} ServerEntry;

/* Selects a server of the settings: the host name and port a request was
 * addressed to. Exports that take one accept NULL, meaning the first entry
 * of the list (a single "localhost":80 entry is made when it is empty). */
typedef struct ZefServerSelector {
    const char *hostname; /* compared case-sensitively with ServerEntry.hostname */
    int port;             /* <= 0 means 80 */
} ZefServerSelector;

/* A camera found by zefReader_getCamerasInfo; free each node with free(). */
typedef struct ZefCameraNode {
    int32_t cam;                /* camera number (audio: channel) */
    char title[16];             /* title, cut to 15 characters */
    struct ZefCameraNode *next; /* next node, or NULL */
} ZefCameraNode;

/* One entry of an information listing: name and value, both text. */
typedef struct ZefInfoEntry {
    char name[32];
    char value[32];
} ZefInfoEntry;

/* ======================================================================
 * Logging
 * ==================================================================== */

#define ZEF_LOG_DEBUG 0
#define ZEF_LOG_INFO 1
#define ZEF_LOG_WARNING 2
#define ZEF_LOG_ERROR 3
#define ZEF_LOG_CRITICAL 4

/* A log callback gets every message: level, printf format, its arguments.
 * Its result is not used. */
typedef int (*zefReader_LogCallback)(int level, const char *format, va_list args);

/* Installs cb (not NULL) in place of the default handler; returns cb. */
ZEF_EXPORT zefReader_LogCallback zefReader_setLogCallback(zefReader_LogCallback cb);
/* Sets the threshold (messages below it are dropped); returns it. */
ZEF_EXPORT int zefReader_setLogLevel(int level);
/* Opens "<prefix>_<ms>.log" (prefix NULL/empty: no file) and sets the
 * threshold; returns level, or 1 when the logger was already initialised. */
ZEF_EXPORT int zefReader_initLogger(const char *prefix, int level);
/* Moves at most count-1 bytes of whole messages out of the kept log into
 * buf and NUL-terminates it; returns the bytes moved (0: buf is ""). */
ZEF_EXPORT int zefReader_readLog(int count, char *buf);
/* Empties the kept log. */
ZEF_EXPORT void zefReader_clearLog(void);

/* ======================================================================
 * Settings
 * ==================================================================== */

/* Reads the settings file into the library's server list. */
ZEF_EXPORT void zefReader_loadSettings(void);
/* Writes the server list to the settings file. */
ZEF_EXPORT void zefReader_saveSettings(void);
/* Loads when not loaded, then stores the list head (library-owned) in *head. */
ZEF_EXPORT void zefReader_getSettings(ServerEntry **head);
/* Frees every entry; the list and the current entry become empty. */
ZEF_EXPORT void zefReader_clearSettings(void);

/* ======================================================================
 * Display settings
 * ==================================================================== */

/* Writes the defaults into every field of s (reserved bytes untouched);
 * returns s. */
ZEF_EXPORT DisplaySettings *zefReader_setDisplaySettingsDefaults(DisplaySettings *s);

/* ======================================================================
 * Frames (file and frame access)
 * ==================================================================== */

/* ---- frames: section reserved for the frame loader ---- */

/* ======================================================================
 * Sessions and getters
 * ==================================================================== */

/* ---- sessions: section reserved for the session calls ---- */

/* ======================================================================
 * Writing recordings
 * ==================================================================== */

/* ---- writing: section reserved for the writing exports ---- */

/* ======================================================================
 * MPEG-4 start of sequence
 * ==================================================================== */

/* ---- mpeg4: section reserved ---- */

/* ======================================================================
 * Information listings and picture headers
 * ==================================================================== */

/* ---- listings: section reserved ---- */

/* ======================================================================
 * Server-push framing, requests and pacing
 * ==================================================================== */

/* ---- server: section reserved ---- */

/* ======================================================================
 * Shared resume table and version
 * ==================================================================== */

/* ---- shared table and version: section reserved ---- */

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(PicHeader) == 168, "PicHeader is 168 bytes");
static_assert(offsetof(PicHeader, alarm) == 87, "PicHeader.alarm at 87");
static_assert(offsetof(PicHeader, format) == 118, "PicHeader.format at 118");
static_assert(offsetof(PicHeader, locale) == 130, "PicHeader.locale at 130");
static_assert(offsetof(PicHeader, utc_offset) == 160, "PicHeader.utc_offset at 160");
static_assert(sizeof(AudHeader) == 28, "AudHeader is 28 bytes");
static_assert(sizeof(LayoutHeader) == 20, "LayoutHeader is 20 bytes");
static_assert(sizeof(DisplaySettings) == 64, "DisplaySettings is 64 bytes");
static_assert(offsetof(DisplaySettings, speed) == 48, "DisplaySettings.speed at 48");
static_assert(offsetof(DisplaySettings, control) == 56, "DisplaySettings.control at 56");
static_assert(offsetof(DisplaySettings, single_file) == 62, "DisplaySettings.single_file at 62");
static_assert(sizeof(ZefInfoEntry) == 64, "ZefInfoEntry is 64 bytes");
#else
_Static_assert(sizeof(PicHeader) == 168, "PicHeader is 168 bytes");
_Static_assert(sizeof(AudHeader) == 28, "AudHeader is 28 bytes");
_Static_assert(sizeof(DisplaySettings) == 64, "DisplaySettings is 64 bytes");
#endif

#endif /* ZEFREADER_H */
