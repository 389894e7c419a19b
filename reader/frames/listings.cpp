// Name/value listings of the open file and of a frame header, so that a
// client can show what a recording holds without knowing its layouts.
#include <cinttypes>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "frames/listing.h"
#include "frames/reader_state.h"
#include "services/log.h"

namespace {

constexpr int FILE_LISTING_FIXED = 26;    // entries before the sequence masks
constexpr size_t IMAGE_LISTING_BYTES = 1600;
constexpr int PIC_LISTING_ENTRIES = 25;
constexpr int AUD_LISTING_ENTRIES = 7;
static_assert(IMAGE_LISTING_BYTES >= PIC_LISTING_ENTRIES * sizeof(ZefInfoEntry), "room for a picture");
constexpr int SEQUENCE_MASKS = static_cast<int>(sizeof(DataHeader::sequence_mask) / sizeof(uint64_t));

// A text field of a stored header, which need not hold its NUL.
int text_length(const char* field, size_t capacity) { return static_cast<int>(strnlen(field, capacity)); }

// How many sequence masks the data header describes. The count comes from
// the file, so it is kept within the masks the header holds.
int sequence_masks_listed(const DataHeader& data) {
    if (data.n_data_types < 0) return 0;
    return data.n_data_types < SEQUENCE_MASKS ? data.n_data_types : SEQUENCE_MASKS;
}

void list_picture(const PicHeader* p, ZefInfoEntry* e) {
    listing_set(e++, "version", "0x%08x", p->version);
    listing_set(e++, "mode", "0x%08x", p->mode);
    listing_set(e++, "cam", "%d", p->cam);
    listing_set(e++, "vid_format", "%d", p->vid_format);
    listing_set(e++, "start_offset", "%u", p->start_offset);
    listing_set(e++, "size", "%d", p->size);
    listing_set(e++, "max_size", "%d", p->max_size);
    listing_set(e++, "target_size", "%d", p->target_size);
    listing_set(e++, "factor", "%d", p->factor);
    listing_set(e++, "alm_bitmask_hi", "0x%x", p->alm_bitmask_hi);
    listing_set(e++, "status", "0x%x", p->status);
    listing_set(e++, "session_time", "%u", p->session_time);
    listing_set(e++, "milliseconds", "%u", p->milliseconds);
    listing_set(e++, "res", "%c%c%c%c", p->res[0], p->res[1], p->res[2], p->res[3]);
    listing_set(e++, "title", "%.*s", text_length(p->title, sizeof p->title), p->title);
    listing_set(e++, "alarm", "%.*s", text_length(p->alarm, sizeof p->alarm), p->alarm);
    listing_set(e++, "format.src_pixels", "%u", p->format.src_pixels);
    listing_set(e++, "format.src_lines", "%u", p->format.src_lines);
    listing_set(e++, "format.target_pixels", "%u", p->format.target_pixels);
    listing_set(e++, "format.target_lines", "%u", p->format.target_lines);
    listing_set(e++, "format.pixel_offset", "%u", p->format.pixel_offset);
    listing_set(e++, "format.line_offset", "%u", p->format.line_offset);
    listing_set(e++, "locale", "%.*s", text_length(p->locale, sizeof p->locale), p->locale);
    listing_set(e++, "utc_offset", "%d", p->utc_offset);
    listing_set(e++, "alm_bitmask", "0x%x", p->alm_bitmask);
}

void list_audio(const AudHeader* a, ZefInfoEntry* e) {
    listing_set(e++, "version", "0x%08x", a->version);
    listing_set(e++, "mode", "0x%08x", a->mode);
    listing_set(e++, "channel", "%d", a->channel);
    listing_set(e++, "start_offset", "%u", a->start_offset);
    listing_set(e++, "size", "%d", a->size);
    listing_set(e++, "session_time", "%u", a->session_time);
    listing_set(e++, "milliseconds", "%u", a->milliseconds);  // as stored, not reduced
}

}  // namespace

ZefInfoEntry* listing_alloc(size_t bytes) { return static_cast<ZefInfoEntry*>(std::calloc(1, bytes)); }

void listing_set(ZefInfoEntry* e, const char* name, const char* fmt, ...) {
    std::snprintf(e->name, sizeof e->name, "%s", name);
    va_list args;
    va_start(args, fmt);
    std::vsnprintf(e->value, sizeof e->value, fmt, args);
    va_end(args);
}

extern "C" {

int zefReader_getFileInfo(const FrameInfo* info, ZefInfoEntry** out) {
    if (!out) return 0;
    *out = nullptr;
    if (!info || !info->state || !info->state->partition) return 0;
    const PartitionContext* ctx = info->state->partition;
    const FileHeader& h = ctx->header;
    const DataHeader& d = ctx->data;
    int masks = sequence_masks_listed(d);
    int count = FILE_LISTING_FIXED + masks;
    ZefInfoEntry* list = listing_alloc(static_cast<size_t>(count) * sizeof(ZefInfoEntry));
    if (!list) {
        log_message(LOG_ERROR, "Error allocating memory for Index info");
        return 0;
    }
    ZefInfoEntry* e = list;
    listing_set(e++, "file_size", "%d", ctx->file_size);
    // The second entry is the cursor; a name of its own tells it apart.
    listing_set(e++, "current_entry", "%d", ctx->current_entry);
    listing_set(e++, "file_no", "%d", ctx->file_no);
    listing_set(e++, "realm_no", "%d", ctx->realm_no);
    listing_set(e++, "first_byteno", "%" PRIx64, static_cast<uint64_t>(ctx->first_byteno));
    listing_set(e++, "mode", "%d", ctx->mode);
    listing_set(e++, "filemode", "%d", ctx->filemode);
    listing_set(e++, "current_file_pos", "%d", ctx->current_file_pos);
    listing_set(e++, "data_start_offset", "%d", ctx->data_start_offset);
    listing_set(e++, "flags", "%d", ctx->flags);
    listing_set(e++, "max_index_entries", "%d", ctx->max_index_entries);
    listing_set(e++, "header->magic_no", "0x%08x", h.magic_no);
    listing_set(e++, "header->status", "%d", h.status);
    listing_set(e++, "header->first_data_time", "%d", h.first_data_time);
    listing_set(e++, "header->last_data_time", "%d", h.last_data_time);
    listing_set(e++, "header->protection_time", "%d", h.protection_time);
    listing_set(e++, "header->offset", "%d", h.offset);
    listing_set(e++, "header->n_sections", "%d", h.n_sections);
    listing_set(e++, "data->magic_no", "0x%08x", d.magic_no);
    listing_set(e++, "data->n_entries", "%d", d.n_entries);
    listing_set(e++, "data->status", "%d", d.status);
    listing_set(e++, "data->first_data_time", "%u", d.first_data_time);
    listing_set(e++, "data->last_data_time", "%u", d.last_data_time);
    listing_set(e++, "data->data_type_mask", "%d", d.data_type_mask);
    listing_set(e++, "data->offset", "%d", d.offset);
    listing_set(e++, "data->n_data_types", "%d", d.n_data_types);
    for (int t = 0; t < masks; ++t) {
        char name[sizeof e->name];
        std::snprintf(name, sizeof name, "data->sequence_mask[%02d]", t);
        listing_set(e++, name, "0x%" PRIx64, static_cast<uint64_t>(d.sequence_mask[t]));
    }
    *out = list;
    return count;
}

void zefReader_freeFileInfo(ZefInfoEntry* list) { std::free(list); }

int zefReader_getImageInfo(const void* header, ZefInfoEntry** out) {
    if (!out) return 0;
    *out = nullptr;
    ZefInfoEntry* list = listing_alloc(IMAGE_LISTING_BYTES);
    if (!list) {
        log_message(LOG_ERROR, "Error allocating memory for Index info");
        return 0;
    }
    // Handed out in every case, so the caller always frees what it got.
    *out = list;
    uint32_t version = 0;
    if (header) std::memcpy(&version, header, sizeof version);
    if (header && version == ZEF_PIC_VERSION) {
        list_picture(static_cast<const PicHeader*>(header), list);
        return PIC_LISTING_ENTRIES;
    }
    if (header && version == ZEF_AUD_VERSION) {
        list_audio(static_cast<const AudHeader*>(header), list);
        return AUD_LISTING_ENTRIES;
    }
    log_message(LOG_ERROR, "No frame data available");
    return 0;
}

void zefReader_freeImageInfo(ZefInfoEntry* list) { std::free(list); }

}  // extern "C"
