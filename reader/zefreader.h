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

/* Prepares info: keeps (or allocates) its state, zeroes every other word,
 * stores buffer and buffer_size when buffer_size > 0. Call before anything
 * else on a FrameInfo. */
ZEF_EXPORT void zefReader_initFrameInfo(FrameInfo *info, int buffer_size, uint8_t *buffer);
/* Loads the next frame the settings ask for (next/previous, by position, by
 * time) into info->buffer. Returns the payload length (> 0), 0 for a record
 * read and skipped, or a negative value at the end of the recording in the
 * play direction or on error. *file_changed (may be NULL) is set to 1 when
 * the loader moved to another file; it is never cleared. */
ZEF_EXPORT int zefReader_loadFrame(FrameInfo *info, DisplaySettings *settings, int *file_changed);
/* 1 when the frame in info is video (resp. audio), else 0. info not NULL.
 * The answer is the way the loader read the frame in the buffer: a JPEG
 * picture is video also when its index flags (frame_flags, kept as stored)
 * carry only alarm, status or bitmap bits. */
ZEF_EXPORT int zefReader_frameIsVideo(const FrameInfo *info);
ZEF_EXPORT int zefReader_frameIsAudio(const FrameInfo *info);
/* Video: vid_format (1000 for a buffer without a PicHeader, -1 without a
 * buffer); audio: the AudHeader mode; anything else: 0. */
ZEF_EXPORT int zefReader_getFrameSubType(const FrameInfo *info);
/* 168 and 28: the sizes of PicHeader and AudHeader. */
ZEF_EXPORT int zefReader_getPicStructSize(void);
ZEF_EXPORT int zefReader_getAudStructSize(void);

/* ======================================================================
 * Sessions and getters
 * ==================================================================== */

/* Opens a recording and builds the list of files that continue it. server
 * is the host name and port a request was addressed to (see
 * ZefServerSelector); NULL means the head of the settings list. path NULL
 * takes the "zeffile" of that settings entry. index >= 0 opens that file of
 * the list instead of path. remember != 0 stores the opened path in that
 * settings entry (cut to 259 characters). Returns 1 when a file was opened,
 * 0 otherwise. */
ZEF_EXPORT int zefReader_loadZefFile(const ZefServerSelector *server, const char *path, int index,
                                     FrameInfo *info, int remember);
/* Closes the file, frees the file list and the state (state becomes NULL).
 * The caller's buffer is not touched. */
ZEF_EXPORT void zefReader_closeZefFile(FrameInfo *info);
/* n_files; *files (may be NULL) receives the library-owned name array. */
ZEF_EXPORT int zefReader_getFilelist(const FrameInfo *info, char ***files);
/* Copies at most capacity-1 characters of the open file's path; returns its
 * length, -1 without a record, state or open file. */
ZEF_EXPORT int zefReader_getFilename(const FrameInfo *info, char *dst, int capacity);
/* Copies the recording of the settings entry chosen by server (or, with an
 * empty settings list, the open file's path) into dst, which must hold 512
 * bytes. Returns dst, or NULL. */
ZEF_EXPORT char *zefReader_getZefname(const FrameInfo *info, const ZefServerSelector *server, char *dst);
/* cam of the frame in the buffer (-1 without one); copies its title into dst
 * when dst is given and the title is shorter than capacity. */
ZEF_EXPORT int zefReader_getCamera(const FrameInfo *info, char *dst, int capacity);
/* Reads up to n frames and lists their cameras, sorted by number. The nodes
 * belong to the caller (free each with free()). Returns the number found.
 * n < 1 examines every frame of the open file; the reads never move on into
 * the next file. Numbers outside 1..64 are not listed; titles are cut to 15
 * characters. */
ZEF_EXPORT int zefReader_getCamerasInfo(FrameInfo *info, int n, ZefCameraNode **first);
/* first_data_time / last_data_time of the data section (-1 without a file);
 * *same (may be NULL) is 1 when the file header holds the same time. */
ZEF_EXPORT int zefReader_getStartTime(const FrameInfo *info, int *same);
ZEF_EXPORT int zefReader_getEndTime(const FrameInfo *info, int *same);
/* Number of index entries of the open file; -1 without one. */
ZEF_EXPORT int zefReader_getFrameCount(const FrameInfo *info);
/* Current entry, entry count and the data section's first and last times
 * (each out pointer may be NULL). 1 when file and data headers agree on the
 * first time, 2 when not, 0 without a file or index. */
ZEF_EXPORT int zefReader_getIndexData(const FrameInfo *info, int *position, int *count, uint32_t *first_time,
                                      uint32_t *last_time);
/* Picture width and height of the frame in the buffer; returns info, or NULL
 * without a record. */
ZEF_EXPORT const FrameInfo *zefReader_getFrameSize(const FrameInfo *info, int *width, int *height);
/* utc_offset (minutes) of the PicHeader in the buffer. */
ZEF_EXPORT int zefReader_getUTCOffset(const FrameInfo *info);
/* "%Y-%m-%d %H:%MZ" (UTC) of the frame's time; returns the length written. */
ZEF_EXPORT int zefReader_getStreamDate(const FrameInfo *info, char *dst, int capacity);
/* The title of a PicHeader of length bytes; returns the length written. */
ZEF_EXPORT int zefReader_getStreamName(const uint8_t *header, int length, char *dst, int capacity);
/* Milliseconds from the earlier frame's image (index) time to the later
 * frame's, or 0. */
ZEF_EXPORT int zefReader_getImageDelayTime(const FrameInfo *later, const FrameInfo *earlier);
ZEF_EXPORT int zefReader_getIndexDelayTime(const FrameInfo *later, const FrameInfo *earlier);
/* Adds ms to the header's time; returns its new milliseconds. */
ZEF_EXPORT uint32_t zefReader_incrementPicTime(PicHeader *pic, uint32_t ms);
/* Sets the header's time (milliseconds: low 16 bits of ms). */
ZEF_EXPORT void zefReader_setPicTime(PicHeader *pic, uint32_t seconds, uint32_t ms);

/* ======================================================================
 * Writing recordings
 * ==================================================================== */

/* Starts a recording "<base>.zef" (continued in "<base>_001.zef", ...) with
 * at most max_entries records per file (<= 0: 100000). 1 on success, 0 on
 * failure. info is reset as zefReader_initFrameInfo does without a buffer. */
ZEF_EXPORT int zefReader_initWritePartition(FrameInfo *info, const char *base, int max_entries);
/* Appends the record in info->buffer, of the kind info->frame_flags gives.
 * Returns the bytes written, 0 for a frame neither audio nor video, -1 on
 * failure. A picture is written with the bitmap block or trailer its status
 * announces (a bitmap block whenever status bit 16 asks the reader for one).
 * With buffer_size set, a record that does not lie inside it is refused
 * (-1), and no header is read from a buffer shorter than it. A record whose
 * first word is not the version of a picture or text record (video flags)
 * or of an audio block (audio flags) is refused (-1): no index entry could
 * describe it.
 * A record whose write returned its length is in the file: it is written
 * at once with one write, so it is there even if the process dies right
 * after. -1 also when the full file before it could not be finished (a full
 * disk, a file size limit): that file then lists only the records it holds,
 * this record is not written, and the next one goes into the new file. */
ZEF_EXPORT int zefReader_writePartition(FrameInfo *info);
/* Finishes the open file (index, header, exact size) and frees the writer.
 * The record keeps its state for another recording; zefReader_closeZefFile
 * releases it. Returns 1 when the file was finished, 0 when info holds no
 * writer, -1 when the file could not be finished whole: it then lists only
 * the records it holds (the index entries that reached it, or none). */
ZEF_EXPORT int zefReader_closeWritePartition(FrameInfo* info);

/* ======================================================================
 * Recovering a file whose writer did not finish it
 * ==================================================================== */

/* What zefReader_repairPartition found and did. Offsets are file offsets of
 * the examined file; counts are of whole records found in its data section.
 * Every field is written by the library. */
#pragma pack(push, 1)
typedef struct ZefRepairReport {
    int32_t index_type;       /*  0: layout of the rebuilt index: the file's own, else 5 */
    int32_t index_entries;    /*  4: entries the file's index claims; 0 none; -1 index unreadable */
    int32_t pictures;         /*  8: picture records recovered (version 0xDECADE11) */
    int32_t texts;            /* 12: text records recovered (version 0xDECADE10) */
    int32_t audio;            /* 16: audio records recovered */
    int32_t layouts;          /* 20: layout records recovered (index layouts 1 and 3 only) */
    int32_t left_out;         /* 24: whole records the layout gives no entry, left out */
    int32_t cut_short;        /* 28: 1 when the record at the end was cut short (left out) */
    int64_t cut_offset;       /* 32: offset of that record, -1 when none */
    int64_t first_damage;     /* 40: offset of the first byte not placed, -1 when none */
    int64_t bytes_not_placed; /* 48: data bytes not in the repaired copy (damage, cut or
                                     left-out records, an earlier recording's records);
                                     the unused zero space after the last record does
                                     not count */
    int64_t data_end;         /* 56: offset just after the last record recovered */
} ZefRepairReport;
#pragma pack(pop)

/* Scans the data section of the ZEF file at path for whole records (picture,
 * text, audio and layout records, checked by their magic numbers, header
 * fields and lengths, bounded by the file and by the sections after the
 * data), and writes to out_path a copy holding those records, in their
 * order, with an index rebuilt in the file's own layout as the writer makes
 * it. The file at path is only read. A record at the end whose bytes did not
 * all reach the file (it runs past the end, or, where only zeros follow it
 * to the end of the file, its tail from a 4 KiB boundary of the file on
 * reads as zeros, as a write stopped by a killed writer leaves it) is left
 * out and reported. In a file the writer reused without clearing it, the
 * records after its own that are of an earlier recording (behind damaged
 * bytes, each earlier than the file's first record) are left out, counted in
 * bytes_not_placed and named in a "REPAIR: " log message. out_path must not
 * exist yet; it is written whole and flushed to the disk, or removed again.
 * With out_path
 * NULL the file is only examined. report (may be NULL) is cleared and then
 * filled whenever the scan ran.
 * Returns the number of records recovered (a copy was written unless
 * out_path is NULL); 0 when there is nothing to repair (the index already
 * describes every record and nothing is damaged, or the file holds no
 * record), and nothing is written; -1 on failure: the file cannot be read,
 * is not a ZEF file or has no data section, out_path exists or cannot be
 * written. */
ZEF_EXPORT int zefReader_repairPartition(const char *path, const char *out_path, ZefRepairReport *report);

/* ======================================================================
 * MPEG-4 start of sequence
 * ==================================================================== */

/* Gives an MPEG-4 key picture (vid_format 3 or 5) its stream headers: inserts
 * 28 bytes in front of the payload and returns the new size, or 0 when
 * nothing was inserted. The record (PicHeader, text block, payload) must be
 * followed by at least ZEF_START_OF_SEQUENCE_ROOM free bytes: the call does
 * not know the buffer's capacity. */
#define ZEF_START_OF_SEQUENCE_ROOM 28
ZEF_EXPORT int zefReader_add_start_of_sequence(PicHeader *pic);

/* ======================================================================
 * Information listings and picture headers
 * ==================================================================== */

/* Name/value listings of the open file, its current index entry and a frame
 * header. Each returns the number of entries and stores a library-allocated
 * array in *out, to be released with the matching free call. Entry 1 of the
 * file listing, the current index entry, is named "current_entry". The index
 * listing returns -1 without a record or state; it and the image listing hand
 * out (and the caller frees) a listing even when they return 0. */
ZEF_EXPORT int zefReader_getFileInfo(const FrameInfo *info, ZefInfoEntry **out);
ZEF_EXPORT void zefReader_freeFileInfo(ZefInfoEntry *list);
ZEF_EXPORT int zefReader_getIndexInfo(const FrameInfo *info, ZefInfoEntry **out);
ZEF_EXPORT void zefReader_freeIndexInfo(ZefInfoEntry *list);
ZEF_EXPORT int zefReader_getImageInfo(const void *header, ZefInfoEntry **out);
ZEF_EXPORT void zefReader_freeImageInfo(ZefInfoEntry *list);
/* A new zeroed PicHeader with the given fields (time_ms: milliseconds since
 * 1970); owned by the caller, released with zefReader_freePicHeader. */
ZEF_EXPORT PicHeader *zefReader_generatePicHeader(int32_t cam, int32_t vid_format, int32_t size, int64_t time_ms,
                                                  const char *title, int32_t width, int32_t height,
                                                  int32_t utc_offset);
ZEF_EXPORT void zefReader_freePicHeader(PicHeader *pic);
/* Prints the frame's index and image times to standard output. */
ZEF_EXPORT int zefReader_printFrameTimes(const FrameInfo *info);

/* ======================================================================
 * Server-push framing, requests and pacing
 * ==================================================================== */

/* Size of the work area zefReader_createFrame writes into. */
#define ZEF_SEND_AREA_SIZE 0x40000

/* A request parameter: key and value, each cut to 31 characters. */
typedef struct ZefParam {
    char key[32];
    char value[32];
} ZefParam;

/* What a CGI host passes with a request. */
typedef struct CgiRequest {
    const char *query;       /* QUERY_STRING, or "" */
    void *out;               /* getParams: a ZefParam** to receive the array;
                                getDisplaySettings: the DisplaySettings to fill */
    const char *server_name; /* SERVER_NAME, or "" */
    const char *server_port; /* SERVER_PORT as decimal text, or "" */
} CgiRequest;

/* 0 for a predicted picture; 2 MPEG-4 key, 10 second coding key; 1 else. */
ZEF_EXPORT int zefReader_isIFrame(const FrameInfo *info);
/* 1 when the frame just loaded is to be sent, else 0. */
ZEF_EXPORT int zefReader_isFrameTransmittable(int first, int load_result, const FrameInfo *info,
                                              const DisplaySettings *settings);
/* Builds the wire form of the frame into out, which must hold
 * ZEF_SEND_AREA_SIZE bytes: bytes built, 0 for nothing, -1 when the frame
 * cannot be framed. */
ZEF_EXPORT int zefReader_createFrame(FrameInfo *info, DisplaySettings *settings, int first, uint8_t *out);
/* Frames and writes the frame to the file descriptor out: bytes written for
 * a video frame, -1 for audio, 0 otherwise or when the client is gone.
 * The picture is written from the frame buffer, so any size the buffer holds
 * goes out; a picture whose header claims more than its buffer holds is not
 * sent (logged): -1, so a stream goes on with the next one. A gone client
 * never raises SIGPIPE. */
ZEF_EXPORT int zefReader_sendFrame(FrameInfo *info, DisplaySettings *settings, int first, int out);
/* Splits the request into key=value pairs; stores a ZefParam array in
 * *(ZefParam **)req->out (free it with zefReader_freeParams) and returns
 * the number of pairs. */
ZEF_EXPORT int zefReader_getParams(int argc, char **argv, CgiRequest *req);
ZEF_EXPORT void zefReader_freeParams(ZefParam *params);
/* Parses the request into the DisplaySettings that req->out points to;
 * returns the number of key=value pairs. */
ZEF_EXPORT int zefReader_getDisplaySettings(int argc, char **argv, CgiRequest *req);
/* Answers a display request: streams pictures to the descriptor out (or to
 * standard output); returns the number of pictures sent. */
ZEF_EXPORT int zefReader_display_cgi(int out, int argc, char **argv, CgiRequest *req);
ZEF_EXPORT int zefReader_qm_display_pic_cgi(int argc, char **argv, CgiRequest *req);
/* Answers a variable request on the descriptor out (or standard output);
 * returns the bytes written. */
ZEF_EXPORT int zefReader_variable_cgi(int out, int argc, char **argv, CgiRequest *req);
ZEF_EXPORT int zefReader_qm_variable_cgi(int argc, char **argv, CgiRequest *req);
/* Waits until the frame in info is due after last (recorded distance /
 * speed, at most duration ms), sleeping to that instant on the monotonic
 * clock; last->last_send_ms 0 means nothing was sent (the wait starts now).
 * Returns the clock at return. A display request keeps whether and when
 * each camera was sent apart, so a send at clock 0 counts as one. */
ZEF_EXPORT uint32_t zefReader_waitUntilNextFrameTime(FrameInfo *info, FrameInfo *last, DisplaySettings *s);

/* ======================================================================
 * Shared resume table and version
 * ==================================================================== */

/* The handle of the shared resume table, made on first use; NULL when it
 * cannot be made. Opaque; it stays valid for the life of the process. */
ZEF_EXPORT void *zefReader_getSharedMemFile(void);
/* Writes "1.11.4 (9057)" (or as much as len allows) into dst; returns the
 * length written, 0 on failure. */
ZEF_EXPORT int zefReader_version(char *dst, unsigned int len);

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
static_assert(sizeof(ZefRepairReport) == 64, "ZefRepairReport is 64 bytes");
static_assert(offsetof(ZefRepairReport, cut_offset) == 32, "ZefRepairReport.cut_offset at 32");
#else
_Static_assert(sizeof(PicHeader) == 168, "PicHeader is 168 bytes");
_Static_assert(sizeof(AudHeader) == 28, "AudHeader is 28 bytes");
_Static_assert(sizeof(DisplaySettings) == 64, "DisplaySettings is 64 bytes");
_Static_assert(sizeof(ZefRepairReport) == 64, "ZefRepairReport is 64 bytes");
#endif

#endif /* ZEFREADER_H */
