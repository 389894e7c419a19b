// The libzef formats fill libavformat's AVInputFormat and AVOutputFormat
// records directly: libavformat offers no public call to register a format
// of our own, but the records still carry the callbacks (read_header,
// read_packet, write_header, ...). Their layout is known for the majors
// below; a different major must be looked at before this code is trusted.
#pragma once

extern "C" {
#include <libavformat/avformat.h>
#include <libavformat/version.h>
}

#if LIBAVFORMAT_VERSION_MAJOR < 59 || LIBAVFORMAT_VERSION_MAJOR > 60
#error "libzef fills AVInputFormat/AVOutputFormat callbacks as libavformat 59 and 60 declare them; check the records of this libavformat version (LIBAVFORMAT_VERSION_MAJOR) before building libzef against it"
#endif
